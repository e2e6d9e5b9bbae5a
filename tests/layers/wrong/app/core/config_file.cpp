#include "app/core/config_file.h"
#include "app/log_win.h"
