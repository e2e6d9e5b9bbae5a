// "Devices Found": a forced discovery on every usable adapter while the window is open, and
// the making of managed devices from the entries the user picks.

#include "app/app.h"

#include <QPointer>
#include <QTreeWidget>

#include "base/format.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_devices_found_win.h"

namespace {

// The last device of `list` whose address is exactly `address`.
DEVICE* FindByAddress(const DEVICE_LIST& list, const std::string& address)
{
	std::lock_guard guard(list.Lock());
	for(int i = list.GetCount() - 1; i >= 0; i--)
		if(list.Get(i)->Cfg.IpAdr == address)
			return list.Get(i);
	return nullptr;
}

FOUND_ROW FoundRow(const DEVICE& entry)
{
	return {entry.Cfg.Name, entry.Cfg.IpAdr, entry.Cfg.NetIfaceNum, entry.Cfg.Description};
}

// A managed device made from the found entry at `address`: its name, address, adapter and
// description, asked for its resources and shown in the tree. None when the entry is gone
// or a managed device has that address already.
DEVICE* MakeFoundDevice(APP& app, const std::string& address)
{
	const DEVICE* entry = FindByAddress(*app.discovered, address);
	if(!entry || FindByAddress(DeviceList, address))
		return nullptr;
	DEVICE* device;
	{
		std::lock_guard guard(DeviceList.Lock());
		device = DeviceList.Add();
		device->Cfg.Name = entry->Cfg.Name;
		device->Cfg.IpAdr = entry->Cfg.IpAdr;
		device->Cfg.NetIfaceNum = entry->Cfg.NetIfaceNum;
		device->Cfg.Description = entry->Cfg.Description;
	}
	app.Log(kAppLogSource, "Report", Format("Manually created new device entry %s", device->GetName()), std::nullopt);
	device->RequestResources();
	app.AddDeviceNode(*device);
	return device;
}

void RemoveFoundEntry(APP& app, const std::string& address)
{
	std::lock_guard guard(app.discovered->Lock());
	if(DEVICE* entry = FindByAddress(*app.discovered, address))
		app.discovered->Remove(entry);
}

// A double click: the cursor row's entry becomes a device and stays in the found list.
void AddFoundDevice(APP& app, WithDevicesFoundWin& dialog)
{
	const int row = dialog.CursorRow();
	if(row >= 0 && MakeFoundDevice(app, dialog.RowAddress(row)))
		app.SaveCfg();
	dialog.reject();
}

// OK: every selected row's entry becomes a device and leaves the found list.
void AddSelectedDevices(APP& app, const WithDevicesFoundWin& dialog)
{
	int made = 0;
	for(int row : dialog.SelectedRows()) {
		const std::string address = dialog.RowAddress(row);
		if(MakeFoundDevice(app, address))
			made++;
		// An entry whose address is managed now has nothing left to offer.
		if(FindByAddress(DeviceList, address))
			RemoveFoundEntry(app, address);
	}
	if(made > 0) {
		app.SaveCfg();
		app.RefreshDeviceStatus();
	}
}

} // namespace

void APP::DevicesFound()
{
	std::vector<FOUND_ROW> rows;
	{
		std::lock_guard guard(discovered->Lock());
		for(int i = 0; i < discovered->GetCount(); i++)
			rows.push_back(FoundRow(*discovered->Get(i)));
	}
	QPointer<WithDevicesFoundWin> dialog = new WithDevicesFoundWin(rows, this);
	LoadWinAndColumns(layout[kAddDeviceListWin], layout[kAddDeviceColWidths], dialog, dialog->List());
	connect(dialog, &WithDevicesFoundWin::NetworksRequested, this, [this] {
		BackgroundDiscoverySettings(false);
		// The settings window left discovery in background mode; this window still scans.
		Discovery.Open(true);
	});
	connect(dialog, &WithDevicesFoundWin::AddRequested, this, [this, dialog] { AddFoundDevice(*this, *dialog); });
	// Modal, held by the main window while it runs, and deleted here rather than on closing.
	dialog->setWindowModality(Qt::ApplicationModal);
	devicesFound.Adopt(dialog);
	dialog->setAttribute(Qt::WA_DeleteOnClose, false);
	Discovery.Open(true);
	Discovery.SendPoll();
	const bool ok = dialog->exec() == QDialog::Accepted;
	if(dialog) {
		if(ok)
			AddSelectedDevices(*this, *dialog);
		if(StoreWinAndColumns(layout[kAddDeviceListWin], layout[kAddDeviceColWidths], dialog, dialog->List()))
			SaveLayout();
		delete dialog;
	}
	// Back to the background discovery the settings ask for.
	Discovery.Close();
	Discovery.Open(false);
}

void APP::ScanningTick()
{
	auto* dialog = qobject_cast<WithDevicesFoundWin*>(devicesFound.Window());
	if(dialog && Discovery.GetDiscoverCount() > 0)
		dialog->Blink();
}
