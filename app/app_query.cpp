// Asking a device for one of its resources by hand and showing the answer.

#include "app/app.h"

#include "devices/device.h"

void APP::QueryDevice(DEVICE&, int) {}
