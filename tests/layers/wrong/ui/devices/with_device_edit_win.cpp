#include "ui/devices/with_device_edit_win.h"
#include "devices/forms/device_settings.h"
#include "app/core/wizz_pages.h"
