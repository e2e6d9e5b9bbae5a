#include "app/device_pick.h"

#include "app/devices_controller.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/forms/device_keys.h"

namespace {

// Whether the pick names the control to act on: a status row always does, a tree node
// only when its control is an output.
bool NamesCtrl(const DEVICE_PICK& pick)
{
	return pick.ctrl >= 0 &&
	       (pick.from != PICK_FROM::Tree || pick.device->Ctrls[static_cast<size_t>(pick.ctrl)].IsOutput());
}

// The control to open: the one the pick names, else one the user chooses from the
// device's controls (outputs only when `outputsOnly`); -1: none.
int CtrlToOpen(DEVICES_CONTROLLER& devices, const DEVICE_PICK& pick, bool outputsOnly)
{
	return NamesCtrl(pick) ? pick.ctrl : devices.SelectDeviceCtrl(*pick.device, outputsOnly) - 1;
}

} // namespace

DEVICE_PICK ResolvePick(DEVICES_CONTROLLER& devices, PICK_FROM from, bool askWhenNone)
{
	DEVICE_PICK pick;
	pick.from = from;
	if(from != PICK_FROM::Menu) {
		pick.device =
		    DeviceCtrlIndexFromKey(from == PICK_FROM::Tree ? devices.TreeKey() : devices.StatusKey(), pick.ctrl);
		if(!pick.device)
			pick.ctrl = -1;
		if(pick.device || from == PICK_FROM::Status || !askWhenNone)
			return pick;
	}
	const int pos = devices.SelectDevice();
	return {pos < 0 ? nullptr : DeviceList.Get(pos), -1, PICK_FROM::Menu};
}

void RunDeviceOp(DEVICES_CONTROLLER& devices, DEVICE_OP op, PICK_FROM from)
{
	// The tree's root (or no node) manages the whole list.
	if(op == DEVICE_OP::ManageDevice && from == PICK_FROM::Tree && devices.TreeKey().empty()) {
		devices.ManageDevices();
		return;
	}
	const bool ask = op != DEVICE_OP::ManageDevice && op != DEVICE_OP::DeviceCtrls;
	const DEVICE_PICK pick = ResolvePick(devices, from, ask);
	if(!pick.device)
		return;
	DEVICE& device = *pick.device;
	switch(op) {
	case DEVICE_OP::ManageDevice:
		if(pick.ctrl >= 0)
			devices.EditDeviceCtrl(device, nullptr, pick.ctrl, false);
		else
			devices.EditDevice(&device, nullptr, 0);
		break;
	case DEVICE_OP::ViewDevice: devices.DeviceInfo(device); break;
	case DEVICE_OP::Counts: devices.DeviceCounts(device); break;
	case DEVICE_OP::DeviceCtrls:
		// A status row edits its control; a device row has no controls window of its own.
		if(pick.ctrl >= 0)
			devices.EditDeviceCtrl(device, nullptr, pick.ctrl, false);
		else if(pick.from != PICK_FROM::Status)
			devices.ManageDeviceCtrls(device);
		break;
	case DEVICE_OP::SetActuator:
		if(const int ctrl = CtrlToOpen(devices, pick, true); ctrl >= 0)
			devices.ActuateDeviceCtrl(device, ctrl);
		break;
	case DEVICE_OP::Query:
		// A status row queries its control's node; a device row asks nothing.
		if(pick.from == PICK_FROM::Status && pick.ctrl < 0)
			break;
		devices.QueryDevice(device, NamesCtrl(pick) ? pick.ctrl : -1);
		break;
	case DEVICE_OP::AvCharts:
	case DEVICE_OP::Chart:
		if(const int ctrl = CtrlToOpen(devices, pick, false); ctrl >= 0) {
			if(op == DEVICE_OP::AvCharts)
				devices.DeviceCtrlAvCharts(device, ctrl);
			else
				devices.DeviceCtrlCharts(device, ctrl);
		}
		break;
	}
}
