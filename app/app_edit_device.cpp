// A device's settings, new or existing, and "Manage Devices" with the removal of devices.

#include "app/app.h"

#include "devices/device.h"

void APP::EditDevice(DEVICE*, QWidget*, int) {}
void APP::ManageDevices() {}
