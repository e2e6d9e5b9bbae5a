// "Devices Found": a forced discovery on every usable adapter while the window is open, and
// the making of managed devices from the entries the user picks.

#include "app/discovery_controller.h"

#include <QPointer>
#include <QTreeWidget>

#include "app/core/app_document.h"
#include "app/services.h"
#include "base/format.h"
#include "base/shell.h"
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

void RemoveFoundEntry(DEVICE_LIST& found, const std::string& address)
{
	std::lock_guard guard(found.Lock());
	if(DEVICE* entry = FindByAddress(found, address))
		found.Remove(entry);
}

} // namespace

DEVICE* DISCOVERY_CONTROLLER::MakeFoundDevice(const std::string& address)
{
	DEVICE_LIST& managed = doc_.devices;
	const DEVICE* entry = FindByAddress(*discovered, address);
	if(!entry || FindByAddress(managed, address))
		return nullptr;
	DEVICE* device;
	{
		std::lock_guard guard(managed.Lock());
		device = managed.Add();
		device->Cfg.Name = entry->Cfg.Name;
		device->Cfg.IpAdr = entry->Cfg.IpAdr;
		device->Cfg.NetIfaceNum = entry->Cfg.NetIfaceNum;
		device->Cfg.Description = entry->Cfg.Description;
	}
	services_.Log(kAppLogSource, "Report", Format("Manually created new device entry %s", device->GetName()),
	              std::nullopt);
	device->RequestResources();
	if(addDeviceNode)
		addDeviceNode(*device);
	return device;
}

void DISCOVERY_CONTROLLER::AddFoundDevice(WithDevicesFoundWin& dialog)
{
	const int row = dialog.CursorRow();
	if(row >= 0 && MakeFoundDevice(dialog.RowAddress(row)))
		services_.SaveCfg();
	dialog.reject();
}

void DISCOVERY_CONTROLLER::AddSelectedDevices(const WithDevicesFoundWin& dialog)
{
	int made = 0;
	for(int row : dialog.SelectedRows()) {
		const std::string address = dialog.RowAddress(row);
		if(MakeFoundDevice(address))
			made++;
		// An entry whose address is managed now has nothing left to offer.
		if(FindByAddress(doc_.devices, address))
			RemoveFoundEntry(*discovered, address);
	}
	if(made > 0) {
		services_.SaveCfg();
		if(refreshDeviceStatus)
			refreshDeviceStatus();
	}
}

void DISCOVERY_CONTROLLER::DevicesFound()
{
	DISCOVERY& discovery = doc_.discovery;
	WINDOW_LAYOUT& layout = services_.Layout();
	std::vector<FOUND_ROW> rows;
	{
		std::lock_guard guard(discovered->Lock());
		for(int i = 0; i < discovered->GetCount(); i++)
			rows.push_back(FoundRow(*discovered->Get(i)));
	}
	QPointer<WithDevicesFoundWin> dialog = new WithDevicesFoundWin(rows, window_);
	LoadWinAndColumns(layout[kAddDeviceListWin], layout[kAddDeviceColWidths], dialog, dialog->List());
	connect(dialog, &WithDevicesFoundWin::NetworksRequested, this, [this, &discovery] {
		BackgroundDiscoverySettings(false);
		// The settings window left discovery in background mode; this window still scans.
		discovery.Open(true);
	});
	connect(dialog, &WithDevicesFoundWin::AddRequested, this, [this, dialog] { AddFoundDevice(*dialog); });
	// Modal, held here while it runs, and deleted here rather than on closing.
	dialog->setWindowModality(Qt::ApplicationModal);
	devicesFound.Adopt(dialog);
	dialog->setAttribute(Qt::WA_DeleteOnClose, false);
	discovery.Open(true);
	discovery.SendPoll();
	const bool ok = dialog->exec() == QDialog::Accepted;
	if(dialog) {
		if(ok)
			AddSelectedDevices(*dialog);
		if(StoreWinAndColumns(layout[kAddDeviceListWin], layout[kAddDeviceColWidths], dialog, dialog->List()))
			services_.SaveLayout();
		delete dialog;
	}
	// Back to the background discovery the settings ask for.
	discovery.Close();
	discovery.Open(false);
}

void DISCOVERY_CONTROLLER::ScanningTick()
{
	auto* dialog = qobject_cast<WithDevicesFoundWin*>(devicesFound.Window());
	if(dialog && doc_.discovery.GetDiscoverCount() > 0)
		dialog->Blink();
}
