#pragma once

// What the core (devices, rules, BASIC) needs of the application around it: the event
// log, change notifications, saving the configuration and two display switches. The main
// window installs itself as the SHELL once it is built and removes itself before it is
// destroyed; while none is installed every call does nothing or returns its default, so
// nothing logged during construction reaches the log and headless code runs unchanged.

#include <cstdint>
#include <optional>
#include <string>

class DEVICE;
struct COAP_MSG;

// The application's own source text in the event log.
inline constexpr const char* kAppLogSource = "IoT application";

class SHELL {
public:
	virtual ~SHELL() = default;
	virtual void Log(const std::string& source, const std::string& type, const std::string& message,
	                 std::optional<std::int64_t> unixTime) = 0;
	virtual void DeviceUpdated(DEVICE& device, int index) = 0;
	virtual DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg) = 0;
	virtual bool SaveCfg() = 0;
	// A save the network asked for (a discovery answer, a registration): the shell may
	// gather several into one. Without its own way it saves at once.
	virtual void SaveCfgSoon() { (void)SaveCfg(); }
	virtual std::string GetCfgFolder() const = 0;
	virtual bool GetShowDevIp() const = 0;
	virtual bool GetShowDevCtrlNode() const = 0;
};

// Installs (or, with nullptr, removes) the shell. Called by the main window only.
void SetShell(SHELL* shell);
SHELL* GetShell();

// Log writes one event-log line: the source, the type word ("Alert", "Notice", "Report",
// "Failure", "Event", "Notify", "Command") and the message; `unixTime`, when given, is
// the time of the database row.
void Log(const std::string& source, const std::string& type, const std::string& message,
         std::optional<std::int64_t> unixTime = std::nullopt);

// DeviceUpdated: index 0 the device itself changed, n its control number n (from 1).
void DeviceUpdated(DEVICE& device, int index);

// DeviceDiscovered: an answer from a sender that is no configured device; the device
// that now stands for it, or nullptr.
DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg);

// SaveCfg writes the whole configuration file; false without a main window.
bool SaveCfg();

// SaveCfgSoon asks for a save that may be gathered with others (at most one a second,
// always one at exit); for saves that the network, not the user, causes.
void SaveCfgSoon();

// The default configuration folder, where sample files go; empty without a main window.
std::string GetCfgFolder();

bool GetShowDevIp();
bool GetShowDevCtrlNode();
