#pragma once

// What the device engine tests share: a SHELL that records what the engine reports, and a
// responder standing in for a device on a free loopback port.

#include <functional>
#include <string>
#include <vector>

#include "base/shell.h"
#include "devices/coap_msg.h"
#include "devices/device.h"
#include "net/skt.h"
#include "tests/support/fake_clock.h"

struct LOG_LINE {
	std::string Source, Type, Message;
};

class RECORDING_SHELL final : public SHELL {
public:
	RECORDING_SHELL() { SetShell(this); }
	~RECORDING_SHELL() override { SetShell(nullptr); }

	std::vector<LOG_LINE> Lines;
	std::vector<int> Updates; // DeviceUpdated indexes in order
	bool ShowIp = true;

	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t>) override
	{
		Lines.push_back({source, type, message});
	}
	void DeviceUpdated(DEVICE&, int index) override { Updates.push_back(index); }
	DEVICE* DeviceDiscovered(const std::string&, int, const COAP_MSG&) override { return nullptr; }
	bool SaveCfg() override
	{
		Saves++;
		if(OnSave)
			OnSave();
		return true;
	}
	std::string GetCfgFolder() const override { return {}; }
	bool GetShowDevIp() const override { return ShowIp; }
	int Saves = 0;
	std::function<void()> OnSave; // writes the configuration as the application would
	bool GetShowDevCtrlNode() const override { return true; }

	// How many lines carry exactly this message.
	int Count(const std::string& message) const;
	bool Has(const std::string& message) const { return Count(message) > 0; }
	// Whether any line carries `text` in its source, type or message.
	bool Mentions(const std::string& text) const;
};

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
