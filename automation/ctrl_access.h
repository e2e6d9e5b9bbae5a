#pragma once

// CTRL_ACCESS: what the rules engine and the BASIC runtime need of the device list. The
// application uses the device list itself (DeviceListAccess); tests use a fake.
//
// Every look-up takes a DEV_CTRL_ID whose cached positions are tried first and refreshed.

#include <cstdint>
#include <string>

#include "automation/dev_ctrl_id.h"
#include "devices/device.h" // the command sources kCmdRule, kCmdProgram

class CTRL_ACCESS {
public:
	virtual ~CTRL_ACCESS() = default;

	// The control's state (-1 not yet known, 0 inactive, else active) and value, with
	// its fraction. Fails when the device or control is missing, the device is offline
	// or the last report is older than the last command; `offline` is written whenever
	// the device was found.
	[[nodiscard]] virtual bool GetCtrlState(DEV_CTRL_ID& ref, int& state, double& value, bool& offline) = 0;
	// Last update and last command times (seconds since 1970) and the last command's
	// duration in seconds; fails as GetCtrlState does.
	[[nodiscard]] virtual bool GetCtrlTimes(DEV_CTRL_ID& ref, std::int64_t& lastUpdate, std::int64_t& lastCmd,
	                                        int& duration) = 0;
	// The control's class index; false when not found.
	[[nodiscard]] virtual bool GetCtrlType(DEV_CTRL_ID& ref, int& type) = 0;
	// The state and value as last received, whatever the device's link state; false when
	// the control is not found.
	[[nodiscard]] virtual bool PeekCtrl(DEV_CTRL_ID& ref, int& state, double& value) = 0;

	// Sends `value` to one control (its own content format); false when not found.
	virtual bool Command(const std::string& value, DEV_CTRL_ID& ref, int source, int duration) = 0;
	// Sends `value` to every control whose group (Class) equals `group` exactly; false
	// when none matched.
	virtual bool CommandGroup(const std::string& value, const std::string& group, int source, int duration) = 0;
	// Sends `value` at once to the control at the reference's positions, with no duration.
	virtual bool SendDirect(const std::string& value, const DEV_CTRL_ID& ref, int source) = 0;

	// The first control, in device and control order, of the group; false when none.
	[[nodiscard]] virtual bool FindFirstInGroup(const std::string& group, DEV_CTRL_ID& ref) = 0;
	// The device named `name` (any case); writes its ID and position into `ref`.
	[[nodiscard]] virtual bool FindByName(const std::string& name, DEV_CTRL_ID& ref) = 0;
	// The control named `name` (any case), the reference's device first; writes the
	// device and control IDs and positions into `ref`.
	[[nodiscard]] virtual bool FindCtrlByName(const std::string& name, DEV_CTRL_ID& ref) = 0;

	// Number of devices.
	virtual int GetDeviceCount() = 0;
	// The device at `position`: its ID and position into `ref`; false past the end.
	[[nodiscard]] virtual bool GetDeviceAt(int position, DEV_CTRL_ID& ref) = 0;
	// Number of controls of the reference's device (0 when it is missing).
	virtual int GetCtrlCount(DEV_CTRL_ID& ref) = 0;
	// The control at `position` of the reference's device: its ID and position into
	// `ref`; false when there is none.
	[[nodiscard]] virtual bool GetCtrlAt(int position, DEV_CTRL_ID& ref) = 0;
};

// The device list as the rules and the BASIC runtime of the application see it.
CTRL_ACCESS& DeviceListAccess();

// The text of a number sent to a control or printed by a program: at most 15 significant
// digits, a whole number without a decimal point.
std::string NumberText(double value);
