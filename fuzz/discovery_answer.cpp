// The handling of a datagram that reached a discovery socket: only a CoAP response goes
// to the shell, and it goes there exactly as decoded, with the sender and adapter it came
// with. Then the same datagram takes the listener's road to a configured device.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/shell.h"
#include "coap/coap_msg.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "tests/support/recording_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	RECORDING_SHELL shell;
	bool handed = DiscoveryAnswer(data, size, "10.0.0.9", 3);
	COAP_MSG expected;
	bool decodes = CoapDecode(expected, data, size) == size && size > 0;
	std::uint32_t cls = expected.Code / 100;
	bool response = decodes && (cls == 2 || cls == 4 || cls == 5);
	if(handed != response || shell.Answers.size() != (handed ? 1u : 0u))
		std::abort();
	if(handed &&
	   (!(shell.Answers[0].Msg == expected) || shell.Answers[0].Sender != "10.0.0.9" || shell.Answers[0].Adapter != 3))
		std::abort();

	// A listener's datagram from a configured device reaches that device.
	NETWORKS filter;
	DEVICE_LIST devices;
	LISTENERS listeners(filter, Discovery, devices);
	DEVICE* device = devices.Add();
	device->Cfg.IpAdr = "10.0.0.9";
	LISTENER_SKT listener;
	listener.Port = kCoapPort;
	listeners.Route(listener, data, size, "10.0.0.9");
	if(device->RecvCnt != 1)
		std::abort();
	SetShell(nullptr);
	return 0;
}
