// CoapDecode on arbitrary datagrams. What decodes must encode again, and the encoding
// must decode to the same message and re-encode to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "coap/coap_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	COAP_MSG first;
	size_t used = CoapDecode(first, data, size);
	if(used == 0)
		return 0;
	if(used != size)
		std::abort();
	std::string wire = CoapEncode(first);
	if(wire.empty())
		std::abort();
	COAP_MSG second;
	if(CoapDecode(second, wire) != wire.size() || !(second == first))
		std::abort();
	if(CoapEncode(second) != wire)
		std::abort();
	return 0;
}
