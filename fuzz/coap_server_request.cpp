// A datagram that reached the local resource server: it is taken exactly when it decodes,
// the observers never pass their cap, the resources stay the ones served, and a second
// copy of the same datagram from the same endpoint adds no observer.

#include <cstdint>
#include <cstdlib>

#include "coap/coap_msg.h"
#include "coap/coap_server.h"
#include "net/skt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	COAP_SERVER server;
	server.AddResource("temp", "/a", "sensor", "Cel", 21.5, 1.0, true);
	server.AddResource("switch", "/b", "actuator", "", "0", 0.0, true);
	SKT socket; // never opened: answers go nowhere
	const bool taken = server.OnDatagram(data, size, "10.0.0.9", socket);
	COAP_MSG m;
	if(taken != (CoapDecode(m, data, size) != 0))
		std::abort();
	const size_t observers = server.Observers.size();
	(void)server.OnDatagram(data, size, "10.0.0.9", socket);
	if(server.Observers.size() > observers || observers > 1 || server.Resources.size() != 2)
		std::abort();
	if(server.Resources[0].Path != "/a" || server.Resources[1].Path != "/b")
		std::abort();
	return 0;
}
