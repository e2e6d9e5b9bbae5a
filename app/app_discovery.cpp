// What happens to a device that answers discovery: it is found again, or it joins the
// device list (automatic adding) or the list of found devices.

#include "app/app.h"

#include "base/format.h"
#include "devices/coap_payload.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"

// The last device of `list` whose address is exactly `sender`.
static DEVICE* FindBySender(DEVICE_LIST& list, const std::string& sender)
{
	for(int i = list.GetCount() - 1; i >= 0; i--)
		if(list.Get(i)->Cfg.IpAdr == sender)
			return list.Get(i);
	return nullptr;
}

DEVICE* APP::AddDiscoveredDevice(const std::string& sender, int adapter, bool create, const COAP_MSG& msg)
{
	if(DEVICE* known = FindBySender(DeviceList, sender))
		return known;
	if(DEVICE* found = FindBySender(*discovered, sender))
		return found;
	if(!create)
		return nullptr;
	const bool autoAdd = Discovery.Cfg.AutoAddDevices;
	DEVICE_LIST& list = autoAdd ? DeviceList : *discovered;
	DEVICE* device = list.Add();
	device->Cfg.Name = Format("Device %d", list.GetCount());
	device->Cfg.IpAdr = sender;
	device->Cfg.NetIfaceNum = adapter;
	if(autoAdd && !devicesFound.IsOpen()) {
		Log(kAppLogSource, "Report", Format("Discovery auto created new device entry %s", device->GetName()),
		    std::nullopt);
		AddDeviceNode(*device);
	}
	std::vector<COAP_RESOURCE> resources;
	CoapParsePayload(msg, resources, clock_);
	if(!resources.empty()) {
		device->Resources = std::move(resources);
		device->LinkText = msg.Payload;
	}
	SaveCfg();
	return device;
}
