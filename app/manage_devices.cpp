// A device's settings, new or existing, and "Manage Devices" with the removal of devices.

#include "app/devices_controller.h"

#include <QTreeWidget>
#include <mutex>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/services.h"
#include "devices/forms/device_settings.h"
#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/listeners.h"
#include "net/net_adapter.h"
#include "ui/common/prompt.h"
#include "ui/common/qt_text.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_manage_devices_win.h"

namespace {

DEVICE_ROW RowOf(const DEVICE& device)
{
	return {device.Cfg.Name, device.Cfg.IpAdr, device.Cfg.NetIfaceNum, device.Cfg.Description};
}

// Rows for the devices the list does not show yet (added while it was open).
void AppendMissingRows(WithManageDevicesWin& listWin)
{
	// The lock covers the count and the reads together, so the list cannot shrink between GetCount
	// and Get under another holder of the lock.
	std::lock_guard guard(DeviceList.Lock());
	// Row i stands for device i, so the row count is also the index of the first device without a
	// row: with 3 rows and 5 devices, devices 3 and 4 are appended.
	for(int i = listWin.RowCount(); i < DeviceList.GetCount(); i++)
		listWin.AppendRow(RowOf(*DeviceList.Get(i)));
}

} // namespace

// A null `device` means a new one, created only after the dialog is accepted, so cancelling leaves
// no trace in the device list. `listWin` may be null or another kind of window: the cast then
// gives null and the row updates are skipped. For a new device `row` is ignored.
void DEVICES_CONTROLLER::EditDevice(DEVICE* device, QWidget* listWin, int row)
{
	WithManageDevicesWin* list = qobject_cast<WithManageDevicesWin*>(listWin);
	std::vector<NET_ADAPTER> adapters;
	// When set, netAdapters supplies the adapters in place of the system query.
	if(netAdapters)
		netAdapters(adapters);
	else
		GetNetAdapters(adapters);
	const bool hasResources = device && !device->Resources.empty();
	WithDeviceEditWin dialog(device ? device->Cfg : DEVICE_CFG(), OfferedNetIfs(adapters, NetworkFilter), hasResources,
	                         window_);
	// The check gets the device being edited along with the input; for a new device that pointer
	// is null.
	dialog.SetCheck(
	    [device](const DEVICE_INPUT& input) { return CheckDeviceInput(DeviceList, device, input.Name, input.IpAdr); });
	// hasResources implies a device, so both handlers can dereference the pointer; for a new
	// device neither is connected.
	if(hasResources) {
		connect(&dialog, &WithDeviceEditWin::QueryRequested, this, [this, device] { QueryDevice(*device, -1); });
		connect(&dialog, &WithDeviceEditWin::CtrlsRequested, this, [this, device] { ManageDeviceCtrls(*device); });
	}
	LoadWinPlacement(services_.Layout()[kDeviceSettingsWin], &dialog);
	const bool accepted = dialog.exec() == QDialog::Accepted;
	// A device that left the list while the dialog ran is not touched again.
	const bool gone = device && DeviceList.IndexOf(device) < 0;
	bool changed = false;
	if(accepted && !gone) {
		const bool isNew = !device;
		if(isNew) {
			device = DeviceList.Add();
			if(list) {
				// The count taken before the append is the index of the new row: with 3 rows it is
				// row 3. The row starts blank and the cell updates below fill it.
				row = list->RowCount();
				list->AppendRow({});
			}
		}
		// Writes the dialog's result into the device's own settings and tells which fields differ;
		// the steps below act on those flags, so an untouched field costs no update.
		const DEVICE_CHANGES changes = ApplyDeviceEdit(device->Cfg, dialog.Result());
		changed = changes.Any;
		const DEVICE_CFG& c = device->Cfg;
		// The running countdown still counts the old period, so it starts again from the new one.
		if(changes.PollingPeriod)
			device->KeepAliveCountdown = c.PollingPeriod;
		if(list) {
			if(changes.Name)
				list->SetCell(row, WithManageDevicesWin::kNameColumn, Q(c.Name));
			if(changes.IpAdr)
				list->SetCell(row, WithManageDevicesWin::kIpColumn, Q(c.IpAdr));
			if(changes.NetIfaceNum)
				list->SetCell(row, WithManageDevicesWin::kNetIfColumn, QString::number(c.NetIfaceNum));
			if(changes.Description)
				list->SetCell(row, WithManageDevicesWin::kDescriptionColumn, Q(c.Description));
		}
		// A new device has no tree node to rename yet; an existing one needs its node changed only
		// for a new name or address.
		if(isNew) {
			AddDeviceNode(*device);
		}
		else if(changes.Name || changes.IpAdr)
			RenameDeviceNode(*device);
		if(changes.Name || changes.IpAdr)
			RefreshDeviceStatus();
	}
	if(changed)
		services_.SaveCfg();
	// Kept for the run only: the layout file has no key for it, so nothing is written.
	(void)StoreWinPlacement(services_.Layout()[kDeviceSettingsWin], &dialog);
	// New settings take effect with a fresh start (a cancelled new device was never made).
	if(device && !gone) {
		// Reached after a cancelled edit of an existing device too, which is then restarted with
		// its old settings. `device` is null here only when a new one was cancelled.
		if(device->Started)
			device->Stop();
		device->Start();
	}
}

void DEVICES_CONTROLLER::ManageDevices()
{
	std::vector<DEVICE_ROW> rows;
	{
		// The rows are copied in a block of their own, so the lock is released before the dialog
		// opens and is not held while the user works in it.
		std::lock_guard guard(DeviceList.Lock());
		for(int i = 0; i < DeviceList.GetCount(); i++)
			rows.push_back(RowOf(*DeviceList.Get(i)));
	}
	WithManageDevicesWin dialog(rows, window_);
	LoadWinAndColumns(services_.Layout()[kManageDevicesWin], services_.Layout()[kManageDevicesColWidths], &dialog,
	                  dialog.List());
	// Row i is device i; a cursor outside the list names none.
	auto cursorDevice = [&dialog] { return DeviceList.Get(dialog.CursorRow()); };
	// The 0 is a placeholder: EditDevice takes the row of a new device from the list's row count.
	connect(&dialog, &WithManageDevicesWin::NewRequested, this, [this, &dialog] {
		EditDevice(nullptr, &dialog, 0);
		dialog.UpdateButtons();
	});
	connect(&dialog, &WithManageDevicesWin::EditRequested, this, [this, &dialog, cursorDevice] {
		// The device is looked up at each click, not when the dialog opens, because rows and
		// devices come and go while it runs.
		if(DEVICE* device = cursorDevice())
			EditDevice(device, &dialog, dialog.CursorRow());
	});
	connect(&dialog, &WithManageDevicesWin::ViewRequested, this, [this, cursorDevice] {
		if(DEVICE* device = cursorDevice())
			DeviceInfo(*device);
	});
	connect(&dialog, &WithManageDevicesWin::AddRequested, this, [this, &dialog] {
		if(devicesFound)
			devicesFound();
		// Must follow devicesFound, which may have added devices; without new ones it appends
		// nothing.
		AppendMissingRows(dialog);
		dialog.UpdateButtons();
	});
	connect(&dialog, &WithManageDevicesWin::RemoveRequested, this, [this, &dialog] { RemoveDevice(dialog); });
	connect(&dialog, &WithManageDevicesWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	dialog.exec();
	if(StoreWinAndColumns(services_.Layout()[kManageDevicesWin], services_.Layout()[kManageDevicesColWidths], &dialog,
	                      dialog.List()))
		services_.SaveLayout();
}

void DEVICES_CONTROLLER::RemoveDevice(WithManageDevicesWin& listWin)
{
	bool removed = false;
	// The callback answers for one row at a time: false when the user declines, true otherwise,
	// even if no device is found at that index.
	listWin.Rows().RemoveSelectedRows([&](int row) {
		const QString text = tr("Are you sure you want to remove this device \"%1\" with IP address \"%2\"")
		                         .arg(listWin.Cell(row, WithManageDevicesWin::kNameColumn),
		                              listWin.Cell(row, WithManageDevicesWin::kIpColumn));
		if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			return false;
		// Locked after the prompt, so the lock is not held while the user decides; the device is
		// looked up afterwards for the same reason.
		std::unique_lock guard(DeviceList.Lock());
		if(DEVICE* device = DeviceList.Get(row)) {
			// A copy, because the log line below needs the name after the device has been deleted.
			const std::string name = device->GetName();
			// The tree node goes while the device still exists, since the call takes a reference
			// to it.
			RemoveDeviceNode(*device);
			// Stops the device before it is deleted: nothing is sent for it afterwards.
			DeviceList.Remove(device);
			// Logging and the deviceRemoved callback run without the list's lock.
			guard.unlock();
			services_.Log(kAppLogSource, "Report", Format("Manually deleted device entry %s", name), std::nullopt);
			if(deviceRemoved)
				deviceRemoved();
			removed = true;
		}
		return true;
	});
	listWin.UpdateButtons();
	// Saved once after the whole selection: removing three devices writes the configuration one
	// time, declining all of them not at all.
	if(removed)
		services_.SaveCfg();
}
