// "Manage Device Controls": the controls of one device, their editing and removal.

#include "app/devices_controller.h"

#include <QTreeWidget>

#include "app/app_title.h"
#include "app/services.h"
#include "devices/device.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_device_controls_win.h"

namespace {

// Row i is control i: its name, its node as shown (IPSO ids named when the device uses
// them) and its description.
std::vector<CONTROL_ROW> ControlRows(const DEVICE& device)
{
	std::vector<CONTROL_ROW> rows;
	for(size_t i = 0; i < device.Ctrls.size(); i++) {
		const CTRL_CFG& cfg = device.Ctrls[i].Cfg;
		rows.push_back({cfg.Name, device.GetCtrlPath(static_cast<int>(i)), cfg.Discription});
	}
	return rows;
}

} // namespace

void DEVICES_CONTROLLER::ManageDeviceCtrls(DEVICE& device)
{
	WithDeviceControlsWin dialog(ControlRows(device), window_);
	LoadWinAndColumns(services_.Layout()[kDeviceControlsWin], services_.Layout()[kDeviceControlsColWidths], &dialog,
	                  dialog.List());
	connect(&dialog, &WithDeviceControlsWin::EditRequested, this, [this, &device, &dialog] {
		if(dialog.CursorRow() >= 0)
			EditDeviceCtrl(device, &dialog, 0, false);
	});
	connect(&dialog, &WithDeviceControlsWin::NewRequested, this,
	        [this, &device, &dialog] { EditDeviceCtrl(device, &dialog, 0, true); });
	connect(&dialog, &WithDeviceControlsWin::RemoveRequested, this,
	        [this, &device, &dialog] { RemoveDeviceCtrl(device, dialog); });
	connect(&dialog, &WithDeviceControlsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	dialog.exec();
	if(StoreWinAndColumns(services_.Layout()[kDeviceControlsWin], services_.Layout()[kDeviceControlsColWidths], &dialog,
	                      dialog.List()))
		services_.SaveLayout();
}

void DEVICES_CONTROLLER::RemoveDeviceCtrl(DEVICE& device, WithDeviceControlsWin& listWin)
{
	const auto remove = [&](int row) {
		if(row >= static_cast<int>(device.Ctrls.size()))
			return false;
		const QTreeWidgetItem* item = listWin.List()->topLevelItem(row);
		const QString text = tr("Are you sure you want to remove this device control \"%1\" with node \"%2\" from "
		                        "the device")
		                         .arg(item->text(0), item->text(1));
		if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			return false;
		// The device drops the control's pending restore and keeps its queued requests
		// from reaching the control that moves into its place.
		device.RemoveCtrl(row);
		return true;
	};
	listWin.Rows().RemoveSelectedRows(remove, [&](int) {
		listWin.EnableButtons(listWin.HasSelectionOrCursor(), !device.Ctrls.empty(),
		                      device.Ctrls.size() < device.Resources.size());
		services_.SaveCfg();
		RebuildDeviceNode(device);
		RefreshDeviceStatus();
	});
}
