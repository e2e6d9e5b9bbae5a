/*
 * Plays the far end of a device's CoAP traffic on a real socket. A test points a DEVICE at a
 * RESPONDER with AimAt, takes requests with Next or Drain, builds the matching message with
 * AnswerTo and sends it with Reply. RunUntil serves tests that run in real time.
 */
#include "tests/devices/device_fixture.h"

#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

RESPONDER::RESPONDER(const std::string& address)
{
	EXPECT_TRUE(Skt.Open(0, false, address.find(':') != std::string::npos, &address, 0));
	// The socket was opened with port 0, so the system's choice has to be read back.
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	getsockname(Skt.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
	port_ = a.Port();
}

bool RESPONDER::Next(COAP_MSG& msg)
{
	std::uint8_t buf[2048];
	int n = Skt.Recv(buf, sizeof buf);
	if(n <= 0)
		return false;
	msg = COAP_MSG{};
	// A datagram that does not decode also gives false, so Drain stops there.
	return CoapDecode(msg, buf, static_cast<size_t>(n)) != 0;
}

std::vector<COAP_MSG> RESPONDER::Drain()
{
	std::vector<COAP_MSG> out;
	COAP_MSG m;
	while(Next(m))
		out.push_back(m);
	return out;
}

void RESPONDER::Reply(const COAP_MSG& msg)
{
	std::string bytes = CoapEncode(msg);
	EXPECT_TRUE(Skt.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

COAP_MSG AnswerTo(const COAP_MSG& request, std::uint32_t code, const std::string& payload, int format)
{
	COAP_MSG m;
	// An ACK with the request's id and token: the answer travels inside the acknowledgement.
	m.Init(kCoapAck, code, request.Id, nullptr, format);
	m.Token = request.Token;
	m.Payload = payload;
	return m;
}

void AimAt(DEVICE& device, const RESPONDER& responder)
{
	device.Cfg.IpAdr = "127.0.0.1";
	device.PortOverride = responder.Port();
}

std::function<int(std::vector<NET_ADAPTER>&)> OneAdapter(const std::string& address)
{
	return [address](std::vector<NET_ADAPTER>& out) {
		NET_ADAPTER a;
		a.AdapterName = "lo";
		a.Number = 1;
		a.Addresses.push_back({address});
		out.push_back(a);
		return 1;
	};
}

bool RunUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& poll,
              const std::function<void()>& tick)
{
	auto lastTick = std::chrono::steady_clock::now();
	auto step = [&] {
		auto now = std::chrono::steady_clock::now();
		// Polling runs at every step, ticks at least a second apart.
		if(now - lastTick >= std::chrono::seconds(1)) {
			lastTick = now;
			tick();
		}
		poll();
	};
	auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
	return WaitUntil(done, timeout, step, std::chrono::milliseconds(1));
}
