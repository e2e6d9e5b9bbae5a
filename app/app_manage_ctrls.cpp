// "Manage Device Controls": the controls of one device, their editing and removal.

#include "app/app.h"

#include "devices/device.h"
#include "ui/devices/with_device_controls_win.h"

void APP::ManageDeviceCtrls(DEVICE&) {}
void APP::RemoveDeviceCtrl(DEVICE&, WithDeviceControlsWin&) {}
