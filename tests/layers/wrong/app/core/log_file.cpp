#include "app/core/log_file.h"
#include "app/log_win.h"
