#include "devices/discovery_intake.h"

#include <utility>
#include <vector>

#include "base/format.h"
#include "coap/coap_payload.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"

// The last device of `list` whose address is exactly `sender`. (The managed list is the
// user's own and bounded by what automatic adding may make; the found list is indexed.)
static DEVICE* FindBySender(const DEVICE_LIST& list, const std::string& sender)
{
	for(int i = list.GetCount() - 1; i >= 0; i--)
		if(list.Get(i)->Cfg.IpAdr == sender)
			return list.Get(i);
	return nullptr;
}

DISCOVERY_INTAKE TakeDiscoveryAnswer(DEVICE_LIST& managed, DEVICE_LIST& found, const DISCOVERY_CFG& cfg,
                                     const std::string& sender, int adapter, bool create, const COAP_MSG& msg,
                                     const CLOCK& clock)
{
	if(DEVICE* known = FindBySender(managed, sender))
		return {INTAKE::Known, known};
	if(DEVICE* again = found.FindByAddress(sender))
		return {INTAKE::FoundAgain, again};
	if(!create)
		return {};
	if(!cfg.AutoAddDevices && found.GetCount() >= kFoundLimit)
		return {INTAKE::FoundFull, nullptr};
	DEVICE_LIST& list = cfg.AutoAddDevices ? managed : found;
	DEVICE* device = list.Add();
	device->Cfg.Name = Format("Device %d", list.GetCount());
	device->Cfg.IpAdr = sender;
	device->Cfg.NetIfaceNum = adapter;
	std::vector<COAP_RESOURCE> resources;
	CoapParsePayload(msg, resources, clock);
	if(!resources.empty()) {
		device->Resources = std::move(resources);
		device->LinkText = msg.Payload;
	}
	return {cfg.AutoAddDevices ? INTAKE::NewManaged : INTAKE::NewFound, device};
}
