// What the application makes of a device that answers discovery: a new managed device gets
// its tree node and a log line (unless the "Devices Found" window is open), a new found
// device its row in that window while it is open, and every new entry is stored.

#include "app/discovery_controller.h"

#include "app/core/app_document.h"
#include "app/services.h"
#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/discovery_intake.h"
#include "ui/devices/with_devices_found_win.h"

DISCOVERY_CONTROLLER::DISCOVERY_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window, CLOCK& clock)
    : discovered(std::make_unique<DEVICE_LIST>(clock)), doc_(doc), services_(services), window_(window), clock_(clock)
{}

DISCOVERY_CONTROLLER::~DISCOVERY_CONTROLLER() = default;

DEVICE* DISCOVERY_CONTROLLER::AddDiscoveredDevice(const std::string& sender, int adapter, bool create,
                                                  const COAP_MSG& msg)
{
	const DISCOVERY_CFG& cfg = doc_.discovery.Cfg;
	// Automatic adding stops at a limit in each run; the user can still add by hand.
	const bool limited = create && cfg.AutoAddDevices && autoAdded_ >= kAutoAddLimit;
	const DISCOVERY_INTAKE intake =
	    TakeDiscoveryAnswer(doc_.devices, *discovered, cfg, sender, adapter, create && !limited, msg, clock_);
	if(limited && intake.What == INTAKE::Ignored && !autoAddLimitSaid_) {
		autoAddLimitSaid_ = true;
		services_.Log(
		    kAppLogSource, "Alert",
		    Format("Discovery added %d devices automatically in this run and adds no more; further devices can be "
		           "added by hand",
		           kAutoAddLimit),
		    std::nullopt);
	}
	if(intake.What == INTAKE::FoundFull && !foundLimitSaid_) {
		foundLimitSaid_ = true;
		services_.Log(kAppLogSource, "Alert",
		              Format("The list of found devices holds %d devices and takes no more; devices that answer "
		                     "discovery now are not listed until it has room",
		                     kFoundLimit),
		              std::nullopt);
	}
	if(intake.What == INTAKE::NewManaged)
		autoAdded_++;
	if(intake.What == INTAKE::NewManaged && !devicesFound.IsOpen()) {
		services_.Log(kAppLogSource, "Report",
		              Format("Discovery auto created new device entry %s", intake.Device->GetName()), std::nullopt);
		if(addDeviceNode)
			addDeviceNode(*intake.Device);
	}
	// The open "Devices Found" window shows each new found entry as the entry itself.
	if(intake.What == INTAKE::NewFound) {
		if(auto* window = qobject_cast<WithDevicesFoundWin*>(devicesFound.Window())) {
			const DEVICE_CFG& entry = intake.Device->Cfg;
			window->AppendRow({entry.Name, entry.IpAdr, entry.NetIfaceNum, entry.Description});
		}
	}
	if(intake.IsNew())
		services_.SaveCfgSoon();
	return intake.Device;
}
