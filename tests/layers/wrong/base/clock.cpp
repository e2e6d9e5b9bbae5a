#include <QString>
#include "base/clock.h"
