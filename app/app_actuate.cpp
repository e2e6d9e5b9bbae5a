// Commanding controls by hand: one control, or every control of a group.

#include "app/app.h"

#include "devices/device.h"

void APP::ActuateDeviceCtrl(DEVICE&, int) {}
void APP::ActuateDeviceCtrlGroup() {}
