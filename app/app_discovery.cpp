// What the main window shows of a device that answers discovery: a new managed device gets
// its tree node and a log line (unless the "Devices Found" window is open), and every new
// entry is stored.

#include "app/app.h"

#include "base/format.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/discovery_intake.h"

DEVICE* APP::AddDiscoveredDevice(const std::string& sender, int adapter, bool create, const COAP_MSG& msg)
{
	const DISCOVERY_INTAKE intake =
	    TakeDiscoveryAnswer(DeviceList, *discovered, Discovery.Cfg, sender, adapter, create, msg, clock_);
	if(intake.What == INTAKE::NewManaged && !devicesFound.IsOpen()) {
		Log(kAppLogSource, "Report", Format("Discovery auto created new device entry %s", intake.Device->GetName()),
		    std::nullopt);
		AddDeviceNode(*intake.Device);
	}
	if(intake.IsNew())
		SaveCfg();
	return intake.Device;
}
