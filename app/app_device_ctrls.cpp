// The settings of one control of a device, new or existing.

#include "app/app.h"

#include "devices/device.h"
#include "ui/devices/with_device_controls_win.h"

void APP::EditDeviceCtrl(DEVICE&, WithDeviceControlsWin*, int, bool) {}

std::string APP::CtrlClassName(int)
{
	return {};
}
