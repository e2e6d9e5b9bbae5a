#include "devices/device.h"
#include "app/app.h"
