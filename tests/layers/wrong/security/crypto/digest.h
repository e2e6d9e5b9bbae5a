#pragma once

#include "security/tls/tls.h"
