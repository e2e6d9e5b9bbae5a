// A datagram through the whole receive path of a device. The first input byte chooses
// what the device awaits; the rest is the datagram, which arrives as the answer (its id is
// made the awaited one) or as a message of the device's own. The awaited request's token
// is "tok9", or with bit 6 of the first byte the datagram's own token, so that both
// forged and matching answers are reached. The datagram arrives twice. Invariants: a
// datagram is either taken or dropped and counted, never both; an answer is taken only
// with the awaited id and, unless it is an empty acknowledgement, the awaited token; a
// notification is never taken twice; after every datagram the engine's bounds hold.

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

// Receives `datagram` once and checks that it was either taken or dropped and counted.
bool ReceiveOnce(DEVICE& dev, const std::string& datagram, bool valid)
{
	const std::int64_t dropped = dev.DroppedCnt;
	const bool taken = dev.Receive(datagram, "127.0.0.1");
	Check(!taken || valid);
	Check(dev.DroppedCnt == dropped + (valid && !taken ? 1 : 0));
	return taken;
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
	COAP_MSG msg;
	const bool valid = CoapDecode(msg, datagram) != 0;
	int mode = data[0];
	if(mode & 0x80 && datagram.size() >= 4) {
		dev.InFlightId = (static_cast<std::uint8_t>(datagram[2]) << 8) | static_cast<std::uint8_t>(datagram[3]);
		dev.ReqType = static_cast<REQUEST_TYPE>(mode & 7);
		dev.CurCtrl = (mode >> 3) & 7;
		dev.InFlightToken = mode & 0x40 && valid ? msg.Token : "tok9";
		dev.OnQueryResult = [](const std::string& text) { Check(text.size() < (2u << 20)); };
	}
	const int awaitedId = dev.InFlightId;
	const std::string awaitedToken = dev.InFlightToken;
	bool taken = ReceiveOnce(dev, datagram, valid);
	if(taken && msg.Type == kCoapAck)
		Check(awaitedId != -1 && msg.Id == awaitedId && (msg.Code == 0 || msg.Token == awaitedToken));
	// A notification of an observed control, not the awaited answer: the second copy is
	// no newer than the first.
	const bool notification = (msg.Type == kCoapCon || msg.Type == kCoapNon) && msg.Code >= 200 && msg.HasObserve &&
	                          !msg.Token.empty() && !(awaitedId != -1 && msg.Token == awaitedToken);
	// Twice: a second block, a repeated notification.
	bool again = ReceiveOnce(dev, datagram, valid);
	if(taken && notification)
		Check(!again);
	Check(dev.Queue.size() <= DEVICE::kMaxQueue);
	Check(dev.Block2Buf.size() <= DEVICE::kMaxBlock2);
	for(const auto& c : dev.Ctrls)
		Check(c.State >= -1 && c.State <= 1);
	dev.Tick();
	dev.Stop();
	return 0;
}
