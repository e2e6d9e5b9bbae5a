#include "ui/common/prompt.h"
#include "ui/settings/with_export_win.h"
