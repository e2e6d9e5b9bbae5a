// A datagram as the gateway's answer to a key registration: the whole input is the
// datagram, and its id is made the awaited one. Invariants: a key is taken only from a
// success answer whose JSON object has the key as the string member "9091", and the
// payload of the answer never reaches the event log.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/socket.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "base/shell.h"
#include "devices/device.h"
#include "fuzz/loopback_sink.h"
#include "tests/support/recording_shell.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size < 4)
		return 0;
	// Records whether a traffic line carried a payload.
	RECORDING_SHELL shell;
	bool payloadLogged = false;
	shell.OnLog = [&](const LOG_LINE& line) {
		if(line.Type.rfind("Rx ", 0) == 0 && !line.Message.empty())
			payloadLogged = true;
	};
	{
		DEVICE dev;
		dev.Cfg.IpAdr = "127.0.0.1";
		dev.Cfg.LoggingLevel = 4;
		dev.PortOverride = LoopbackSinkPort();
		dev.ReqType = kReqRegister;
		dev.InFlightId = (data[2] << 8) | data[3];
		dev.RegPskId = "Device#0001-0001";
		std::string datagram(reinterpret_cast<const char*>(data), size);
		(void)dev.Receive(datagram, "127.0.0.1");
		Check(!payloadLogged);
		if(!dev.RegPskKey.empty()) {
			COAP_MSG msg;
			Check(CoapDecode(msg, datagram) != 0);
			Check(msg.Type == kCoapAck && msg.Code >= 200 && msg.Code < 300 && !msg.Block2.More);
			size_t start = 0;
			while(start < msg.Payload.size() && static_cast<unsigned char>(msg.Payload[start]) <= ' ')
				start++;
			Json answer;
			Check(ParseJson(msg.Payload.substr(start), answer));
			Check(answer.is_object() && answer.contains("9091") && answer["9091"] == dev.RegPskKey);
			Check(dev.RegPskId == "Device#0001-0001");
		}
		dev.Stop();
	}
	SetShell(nullptr);
	return 0;
}
