// The settings of one control of a device, new or existing.

#include "app/devices_controller.h"

#include "app/services.h"
#include "devices/forms/ctrl_settings.h"
#include "devices/device.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_control_device_win.h"
#include "ui/devices/with_device_controls_win.h"

namespace {

// A node taken from the device's resources brings the resource's content format and
// whether it can be observed.
void TakeResourceFormat(const DEVICE& device, DEVICE_CTRL& ctrl)
{
	const int r = ResourceForNode(device.Resources, ctrl.Cfg.Node);
	if(r < 0)
		return;
	ctrl.ReqFormat = device.Resources[static_cast<size_t>(r)].ContentFormat;
	ctrl.Observable = device.Resources[static_cast<size_t>(r)].Observable;
}

int ControlCount(const DEVICE& device)
{
	return static_cast<int>(device.Ctrls.size());
}

} // namespace

void DEVICES_CONTROLLER::EditDeviceCtrl(DEVICE& device, WithDeviceControlsWin* listWin, int index, bool isNew)
{
	if(!isNew) {
		if(listWin)
			index = listWin->CursorRow();
		if(index < 0 || index >= ControlCount(device))
			return;
	}
	const CTRL_CFG opened = isNew ? CTRL_CFG() : device.Ctrls[static_cast<size_t>(index)].Cfg;
	// The control is found again by its ID after the dialog: the list may have moved.
	const int ctrlId = isNew ? 0 : device.Ctrls[static_cast<size_t>(index)].ID;
	WithControlDeviceWin dialog(opened, CtrlSettingsContext(device, opened), window_);
	LoadWinPlacement(services_.Layout()[kControlDeviceWin], &dialog);
	const bool accepted = dialog.exec() == QDialog::Accepted;
	DEVICE_CTRL* ctrl = nullptr;
	if(accepted)
		ctrl = isNew ? &device.AddCtrl() : device.CtrlById(ctrlId);
	if(ctrl) {
		const CTRL_SETTINGS_RESULT result = dialog.Result();
		const CTRL_CHANGES changes = ApplyCtrlEdit(ctrl->Cfg, result.Cfg, result.PeriodChosen);
		if(changes.Node) {
			TakeResourceFormat(device, *ctrl);
			// The next per-second step asks the device again.
			device.KeepAliveCountdown = 1;
		}
		if(changes.UpdatePeriod)
			ctrl->StatusCountdown = ctrl->Cfg.UpdatePeriod == -1 ? 65 : ctrl->Cfg.UpdatePeriod;
		// The row shows the node as the list does when it opens (IPSO ids by name).
		const CONTROL_ROW row{ctrl->Cfg.Name, device.GetCtrlPath(device.CtrlIndexOf(ctrl->ID)), ctrl->Cfg.Discription};
		const bool rowChanged = changes.Node || changes.Name || changes.Description;
		if(listWin && !isNew && rowChanged)
			listWin->SetRow(listWin->CursorRow(), row);
		if(rowChanged || changes.Type)
			RebuildDeviceNode(device);
		if(rowChanged)
			RefreshDeviceStatus();
		if(changes.Type)
			EnableRibbonButtons();
		const bool canAdd = ControlCount(device) < static_cast<int>(device.Resources.size());
		if(listWin) {
			if(isNew)
				listWin->AppendRow(row);
			listWin->EnableButtons(true, true, canAdd);
		}
		if(changes.Any) {
			if(listWin && isNew)
				listWin->EnableButtons(listWin->RowCount() > 0 || listWin->HasSelectionOrCursor(),
				                       ControlCount(device) > 0, canAdd);
			services_.SaveCfg();
		}
	}
	if(StoreWinPlacement(services_.Layout()[kControlDeviceWin], &dialog))
		services_.SaveLayout();
}

std::string DEVICES_CONTROLLER::CtrlClassName(int type)
{
	return CtrlClassDisplayName(type);
}
