// Picking a device or one of its controls from a list.

#include "app/devices_controller.h"

#include <QTreeWidget>

#include "app/services.h"
#include "devices/forms/device_keys.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_list_win.h"

int DEVICES_CONTROLLER::SelectDevice()
{
	std::vector<LIST_ROW> rows;
	{
		std::lock_guard guard(DeviceList.Lock());
		const int count = DeviceList.GetCount();
		if(count == 1)
			return 0;
		for(int i = 0; i < count; i++) {
			const DEVICE_CFG& cfg = DeviceList.Get(i)->Cfg;
			rows.push_back({{cfg.Name, cfg.IpAdr, cfg.Description}, i});
		}
	}
	WithListWin dialog(tr("Select Device"), {tr("Device Name"), tr("IP Address"), tr("Description")}, rows, window_);
	LoadWinAndColumns(services_.Layout()[kDeviceListWin], services_.Layout()[kDeviceListColWidths], &dialog,
	                  dialog.List());
	const bool ok = dialog.exec() == QDialog::Accepted;
	if(StoreWinAndColumns(services_.Layout()[kDeviceListWin], services_.Layout()[kDeviceListColWidths], &dialog,
	                      dialog.List()))
		services_.SaveLayout();
	return ok ? dialog.CursorIndex() : -1;
}

int DEVICES_CONTROLLER::SelectDeviceCtrl(DEVICE& device, bool outputsOnly)
{
	if(device.Ctrls.size() == 1 && (!outputsOnly || device.Ctrls[0].IsOutput()))
		return 1;
	if(device.Ctrls.empty()) {
		services_.ShowPrompt(kPromptClose, tr("No Ctrls").toStdString(),
		                     tr("This device does not have any controls configured.").toStdString());
		return 0;
	}
	std::vector<LIST_ROW> rows;
	for(size_t i = 0; i < device.Ctrls.size(); i++) {
		const DEVICE_CTRL& ctrl = device.Ctrls[i];
		if(outputsOnly && !ctrl.IsOutput())
			continue;
		// The unknown state counts as active, as the device may well be on.
		const std::string state = ctrl.State != 0 ? tr("Active").toStdString() : std::string();
		rows.push_back(
		    {{ctrl.Cfg.Name, state, ctrl.ValueText, ctrl.Cfg.Node, ctrl.Cfg.Discription}, static_cast<int>(i)});
	}
	if(rows.empty()) {
		services_.ShowPrompt(kPromptClose, tr("No Output Control").toStdString(),
		                     tr("This device does not have any output type controls to activate.").toStdString());
		return 0;
	}
	WithListWin dialog(tr("Select Device Ctrls"),
	                   {tr("Control name"), tr("State"), tr("Value"), tr("Control node"), tr("Description")}, rows,
	                   window_);
	LoadWinAndColumns(services_.Layout()[kPickDeviceControlWin], services_.Layout()[kPickDeviceControlColWidths],
	                  &dialog, dialog.List());
	const bool ok = dialog.exec() == QDialog::Accepted;
	if(StoreWinAndColumns(services_.Layout()[kPickDeviceControlWin], services_.Layout()[kPickDeviceControlColWidths],
	                      &dialog, dialog.List()))
		services_.SaveLayout();
	return ok ? dialog.CursorIndex() + 1 : 0;
}
