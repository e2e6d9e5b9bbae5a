// A datagram through the whole receive path of a device. The first input byte chooses
// what the device awaits; the rest is the datagram, which arrives as the answer (its id is
// made the awaited one) or as a message of the device's own. After every datagram the
// engine's bounds must hold.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/device.h"
#include "fuzz/loopback_sink.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size < 1)
		return 0;
	DEVICE dev;
	dev.Cfg.IpAdr = "127.0.0.1";
	dev.Cfg.LoggingLevel = 4;
	dev.PortOverride = LoopbackSinkPort();
	const int types[] = {0, 4, 9, 16, 4, 11};
	for(int i = 0; i < 6; i++) {
		DEVICE_CTRL& c = dev.AddCtrl();
		c.Cfg.Node = "/" + std::to_string(i);
		c.Cfg.Type = types[i];
		c.Cfg.UpperLevel = 10;
		c.Cfg.Hysteresis = i;
		c.ObsToken = std::string("tok") + static_cast<char>('0' + i);
	}
	std::string datagram(reinterpret_cast<const char*>(data + 1), size - 1);
	int mode = data[0];
	if(mode & 0x80 && datagram.size() >= 4) {
		dev.InFlightId = (static_cast<std::uint8_t>(datagram[2]) << 8) | static_cast<std::uint8_t>(datagram[3]);
		dev.ReqType = static_cast<REQUEST_TYPE>(mode & 7);
		dev.CurCtrl = (mode >> 3) & 7;
		dev.InFlightToken = "tok9";
		dev.OnQueryResult = [](const std::string& text) { Check(text.size() < (2u << 20)); };
	}
	COAP_MSG msg;
	bool valid = CoapDecode(msg, datagram) != 0;
	Check(dev.Receive(datagram, "127.0.0.1") == valid);
	// Twice: a second block, a repeated notification.
	(void)dev.Receive(datagram, "127.0.0.1");
	Check(dev.Queue.size() <= DEVICE::kMaxQueue);
	Check(dev.Block2Buf.size() <= DEVICE::kMaxBlock2);
	for(const auto& c : dev.Ctrls)
		Check(c.State >= -1 && c.State <= 1);
	dev.Tick();
	dev.Stop();
	return 0;
}
