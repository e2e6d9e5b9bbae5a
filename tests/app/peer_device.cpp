#include "tests/app/peer_device.h"

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/support/coap_peer.h"

DEVICE* AddPeerDevice(const COAP_PEER& peer, const std::string& name, int retries)
{
	DEVICE* dev = DeviceList.Add();
	dev->Cfg.Name = name;
	dev->Cfg.IpAdr = peer.Address();
	dev->Cfg.RespTimeout = 1;
	dev->Cfg.RetryCnt = retries;
	dev->PortOverride = peer.Port();
	return dev;
}

DEVICE_CTRL& AddPeerRelay(DEVICE& dev, const std::string& name, const std::string& node, const std::string& group)
{
	DEVICE_CTRL& ctrl = dev.AddCtrl();
	ctrl.Cfg.Name = name;
	ctrl.Cfg.Node = "/" + node;
	ctrl.Cfg.Type = 4; // relay
	ctrl.Cfg.Class = group;
	return ctrl;
}
