// What the main window shows of a device that answers discovery: a new managed device gets
// its tree node and a log line (unless the "Devices Found" window is open), a new found
// device its row in that window while it is open, and every new entry is stored.

#include "app/app.h"

#include "base/format.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/discovery_intake.h"
#include "ui/devices/with_devices_found_win.h"

DEVICE* APP::AddDiscoveredDevice(const std::string& sender, int adapter, bool create, const COAP_MSG& msg)
{
	// Automatic adding stops at a limit in each run; the user can still add by hand.
	const bool limited = create && Discovery.Cfg.AutoAddDevices && autoAdded_ >= kAutoAddLimit;
	const DISCOVERY_INTAKE intake =
	    TakeDiscoveryAnswer(DeviceList, *discovered, Discovery.Cfg, sender, adapter, create && !limited, msg, clock_);
	if(limited && intake.What == INTAKE::Ignored && !autoAddLimitSaid_) {
		autoAddLimitSaid_ = true;
		Log(kAppLogSource, "Alert",
		    Format("Discovery added %d devices automatically in this run and adds no more; further devices can be "
		           "added by hand",
		           kAutoAddLimit),
		    std::nullopt);
	}
	if(intake.What == INTAKE::FoundFull && !foundLimitSaid_) {
		foundLimitSaid_ = true;
		Log(kAppLogSource, "Alert",
		    Format("The list of found devices holds %d devices and takes no more; devices that answer discovery "
		           "now are not listed until it has room",
		           kFoundLimit),
		    std::nullopt);
	}
	if(intake.What == INTAKE::NewManaged)
		autoAdded_++;
	if(intake.What == INTAKE::NewManaged && !devicesFound.IsOpen()) {
		Log(kAppLogSource, "Report", Format("Discovery auto created new device entry %s", intake.Device->GetName()),
		    std::nullopt);
		AddDeviceNode(*intake.Device);
	}
	// The open "Devices Found" window shows each new found entry as the entry itself.
	if(intake.What == INTAKE::NewFound) {
		if(auto* window = qobject_cast<WithDevicesFoundWin*>(devicesFound.Window())) {
			const DEVICE_CFG& cfg = intake.Device->Cfg;
			window->AppendRow({cfg.Name, cfg.IpAdr, cfg.NetIfaceNum, cfg.Description});
		}
	}
	if(intake.IsNew())
		SaveCfgSoon();
	return intake.Device;
}
