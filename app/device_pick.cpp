#include "app/device_pick.h"

#include "app/app.h"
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
int CtrlToOpen(APP& app, const DEVICE_PICK& pick, bool outputsOnly)
{
	return NamesCtrl(pick) ? pick.ctrl : app.SelectDeviceCtrl(*pick.device, outputsOnly) - 1;
}

} // namespace

DEVICE_PICK ResolvePick(APP& app, PICK_FROM from, bool askWhenNone)
{
	DEVICE_PICK pick;
	pick.from = from;
	if(from != PICK_FROM::Menu) {
		pick.device = DeviceCtrlIndexFromKey(from == PICK_FROM::Tree ? app.TreeKey() : app.StatusKey(), pick.ctrl);
		if(!pick.device)
			pick.ctrl = -1;
		if(pick.device || from == PICK_FROM::Status || !askWhenNone)
			return pick;
	}
	const int pos = app.SelectDevice();
	return {pos < 0 ? nullptr : DeviceList.Get(pos), -1, PICK_FROM::Menu};
}

void RunDeviceOp(APP& app, DEVICE_OP op, PICK_FROM from)
{
	// The tree's root (or no node) manages the whole list.
	if(op == DEVICE_OP::ManageDevice && from == PICK_FROM::Tree && app.TreeKey().empty()) {
		app.ManageDevices();
		return;
	}
	const bool ask = op != DEVICE_OP::ManageDevice && op != DEVICE_OP::DeviceCtrls;
	const DEVICE_PICK pick = ResolvePick(app, from, ask);
	if(!pick.device)
		return;
	DEVICE& device = *pick.device;
	switch(op) {
	case DEVICE_OP::ManageDevice:
		if(pick.ctrl >= 0)
			app.EditDeviceCtrl(device, nullptr, pick.ctrl, false);
		else
			app.EditDevice(&device, nullptr, 0);
		break;
	case DEVICE_OP::ViewDevice: app.DeviceInfo(device); break;
	case DEVICE_OP::Counts: app.DeviceCounts(device); break;
	case DEVICE_OP::DeviceCtrls:
		// A status row edits its control; a device row has no controls window of its own.
		if(pick.ctrl >= 0)
			app.EditDeviceCtrl(device, nullptr, pick.ctrl, false);
		else if(pick.from != PICK_FROM::Status)
			app.ManageDeviceCtrls(device);
		break;
	case DEVICE_OP::SetActuator:
		if(const int ctrl = CtrlToOpen(app, pick, true); ctrl >= 0)
			app.ActuateDeviceCtrl(device, ctrl);
		break;
	case DEVICE_OP::Query:
		// A status row queries its control's node; a device row asks nothing.
		if(pick.from == PICK_FROM::Status && pick.ctrl < 0)
			break;
		app.QueryDevice(device, NamesCtrl(pick) ? pick.ctrl : -1);
		break;
	case DEVICE_OP::AvCharts:
	case DEVICE_OP::Chart:
		if(const int ctrl = CtrlToOpen(app, pick, false); ctrl >= 0) {
			if(op == DEVICE_OP::AvCharts)
				app.DeviceCtrlAvCharts(device, ctrl);
			else
				app.DeviceCtrlCharts(device, ctrl);
		}
		break;
	}
}
