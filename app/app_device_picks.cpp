// Picking a device or one of its controls, and the Devices-menu entries that act on the
// device or control chosen in the tree, the status list or a pick list.

#include "app/app.h"

#include "devices/device.h"

int APP::SelectDevice()
{
	return -1;
}
int APP::SelectDeviceCtrl(DEVICE&, bool)
{
	return 0;
}
void APP::MenuSetActuator() {}
void APP::StatusSetActuator() {}
void APP::MenuDeviceCtrls() {}
void APP::TreeDeviceCtrls() {}
void APP::StatusDeviceCtrls() {}
