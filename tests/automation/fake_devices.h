#pragma once

// A device list for automation tests: devices and controls held in memory, every command
// recorded, and (unless told otherwise) answered at once by a report of the new state,
// as a real device would report it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/ctrl_access.h"
#include "base/clock.h"

struct FAKE_CTRL {
	int id = 0;
	std::string name;
	std::string group;
	int state = -1;
	double value = 0;
	int type = 0;
	bool current = true;      // the last report is not older than the last command
	std::int64_t lastCmd = 0; // seconds since 1970
	int lastDuration = 0;
};

struct FAKE_DEVICE {
	int id = 0;
	std::string name;
	bool offline = false;
	std::vector<FAKE_CTRL> ctrls;
};

struct SENT {
	std::string value;
	int device = 0; // device ID, 0 for a group command
	int ctrl = 0;   // control ID, 0 for a group command
	std::string group;
	int source = 0;
	int duration = 0;
	bool operator==(const SENT&) const = default;
};

class FAKE_DEVICES final : public CTRL_ACCESS {
public:
	explicit FAKE_DEVICES(const CLOCK* clock = nullptr) : clock_(clock) {}

	std::vector<FAKE_DEVICE> devices;
	std::vector<SENT> sent;
	bool echo = true; // a command updates the control's state at once
	int lookups = 0;  // full searches by name (cache misses)

	FAKE_DEVICE& AddDevice(int id, std::string name);
	FAKE_CTRL& AddCtrl(FAKE_DEVICE& device, int id, std::string name, std::string group = {});
	FAKE_CTRL* Ctrl(int deviceId, int ctrlId);
	static DEV_CTRL_ID Ref(int deviceId, int ctrlId);
	// The values sent, in order, and then forgets them.
	std::vector<std::string> TakeValues();

	bool GetCtrlState(DEV_CTRL_ID& ref, int& state, double& value, bool& offline) override;
	bool GetCtrlTimes(DEV_CTRL_ID& ref, std::int64_t& lastUpdate, std::int64_t& lastCmd, int& duration) override;
	bool GetCtrlType(DEV_CTRL_ID& ref, int& type) override;
	bool PeekCtrl(DEV_CTRL_ID& ref, int& state, double& value) override;
	bool Command(const std::string& value, DEV_CTRL_ID& ref, int source, int duration) override;
	bool CommandGroup(const std::string& value, const std::string& group, int source, int duration) override;
	bool SendDirect(const std::string& value, const DEV_CTRL_ID& ref, int source) override;
	bool FindFirstInGroup(const std::string& group, DEV_CTRL_ID& ref) override;
	bool FindByName(const std::string& name, DEV_CTRL_ID& ref) override;
	bool FindCtrlByName(const std::string& name, DEV_CTRL_ID& ref) override;
	int GetDeviceCount() override { return static_cast<int>(devices.size()); }
	bool GetDeviceAt(int position, DEV_CTRL_ID& ref) override;
	int GetCtrlCount(DEV_CTRL_ID& ref) override;
	bool GetCtrlAt(int position, DEV_CTRL_ID& ref) override;

private:
	FAKE_DEVICE* Device(DEV_CTRL_ID& ref);
	FAKE_CTRL* Locate(DEV_CTRL_ID& ref, FAKE_DEVICE** device = nullptr);
	void Apply(FAKE_DEVICE& device, FAKE_CTRL& ctrl, const std::string& value, int source, int duration);

	const CLOCK* clock_;
};
