#pragma once

// RECORDING_SHELL: the SHELL of the tests, benchmarks and fuzz targets. It records what the
// core reports (event-log lines, device updates, discovery answers, saves) and answers the
// display switches from its members; hooks add what one test needs (a reply to a discovery
// answer, a removal from inside an update, a write of the configuration). Installed for its
// lifetime. Plain C++: no test framework.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/shell.h"
#include "coap/coap_msg.h"

struct LOG_LINE {
	std::string Source, Type, Message;
	std::optional<std::int64_t> UnixTime;
};

struct DISCOVERY_ANSWER {
	std::string Sender;
	int Adapter = 0;
	COAP_MSG Msg;
};

class RECORDING_SHELL : public SHELL {
public:
	RECORDING_SHELL() { SetShell(this); }
	~RECORDING_SHELL() override;
	RECORDING_SHELL(const RECORDING_SHELL&) = delete;
	RECORDING_SHELL& operator=(const RECORDING_SHELL&) = delete;

	// What it answers.
	std::string CfgFolder;
	bool ShowIp = true;
	bool ShowCtrlNode = true;
	bool SaveResult = true;
	// When false, Log, DeviceUpdated and DeviceDiscovered only call their hooks (for
	// benchmarks, which must not grow a record as they run).
	bool Record = true;

	// What it was told.
	std::vector<LOG_LINE> Lines;
	std::vector<int> Updates; // DeviceUpdated indexes in order
	std::vector<DISCOVERY_ANSWER> Answers;
	int Saves = 0;

	// Hooks, called after the call was recorded.
	std::function<void(const LOG_LINE&)> OnLog;
	std::function<void(DEVICE&, int)> OnUpdate;
	std::function<DEVICE*(const DISCOVERY_ANSWER&)> OnDiscovered; // its device, or nullptr
	std::function<void()> OnSave;                                 // writes the configuration as the application would

	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t> unixTime) override;
	void DeviceUpdated(DEVICE& device, int index) override;
	DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg) override;
	bool SaveCfg() override;
	std::string GetCfgFolder() const override { return CfgFolder; }
	bool GetShowDevIp() const override { return ShowIp; }
	bool GetShowDevCtrlNode() const override { return ShowCtrlNode; }

	// How many lines carry exactly this message.
	int Count(const std::string& message) const;
	bool Has(const std::string& message) const { return Count(message) > 0; }
	// Whether any line carries `text` in its source, type or message.
	bool Mentions(const std::string& text) const;
	// The lines as "source|type|message".
	std::vector<std::string> Texts() const;
};
