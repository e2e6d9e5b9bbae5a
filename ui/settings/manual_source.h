#pragma once

// The manual compiled into the program: its topics, pictures and style sheet, read once
// from the program's resources.

#include "manual/manual_export.h"

const MANUAL& TheManual();
