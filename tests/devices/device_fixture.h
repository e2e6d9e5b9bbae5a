#pragma once

// What the device engine tests share: a responder standing in for a device on a free
// loopback port, and the recording SHELL (tests/support/recording_shell.h).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/shell.h"
#include "coap/coap_msg.h"
#include "devices/device.h"
#include "net/net_adapter.h"
#include "net/skt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_shell.h"

// A device stand-in: a datagram socket on 127.0.0.1 and a free port.
class RESPONDER {
public:
	explicit RESPONDER(const std::string& address = "127.0.0.1");
	int Port() const { return port_; }
	// The next request, decoded; false when none is waiting.
	bool Next(COAP_MSG& msg);
	// All requests waiting now.
	std::vector<COAP_MSG> Drain();
	// Sends `msg` to the last sender.
	void Reply(const COAP_MSG& msg);
	SKT Skt;

private:
	int port_ = 0;
};

// An answer to `request`: a piggybacked ACK with its id and token.
COAP_MSG AnswerTo(const COAP_MSG& request, std::uint32_t code, const std::string& payload, int format = 0);

// Runs `poll` until `done` or `seconds` of wall time pass, and `tick` once a wall second, as
// the main window's timers do. False on time-out.
bool RunUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& poll,
              const std::function<void()>& tick);

// A device aimed at a responder, with the given clock.
void AimAt(DEVICE& device, const RESPONDER& responder);

// One adapter "lo" (number 1) with the one `address`, as the listeners' adapter source.
std::function<int(std::vector<NET_ADAPTER>&)> OneAdapter(const std::string& address);

// One device aimed at a responder, time from a fake clock, log lines recorded; keep-alives
// never fall due within a test.
struct ENGINE_TEST : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	RESPONDER peer;
	DEVICE dev{clock};

	void SetUp() override
	{
		AimAt(dev, peer);
		dev.Cfg.PollingPeriod = 1000;
	}
	// Lets the device read what arrived (several polls: one datagram each).
	void PollDevice()
	{
		for(int i = 0; i < 8; i++)
			dev.Poll();
	}
};
