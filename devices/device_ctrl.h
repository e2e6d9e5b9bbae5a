#pragma once

// A device's controls: one DEVICE_CTRL per resource path (its node), with the user's
// settings (CTRL_CFG), the state and value last reported, the last command's parameters
// and the statistics of its values, and the fixed table of control classes.

#include <cstdint>
#include <string>

#include "base/json_io.h"
#include "devices/averages.h"
#include "devices/observe_order.h"

// One row of the class table: what kind of thing a control is and which IPSO object and
// resource ids carry its value.
struct CTRL_CLASS {
	const char* Name;
	std::int32_t ObjectId;
	std::int32_t ResourceId;
	bool Input;
	bool Output;
	bool Binary;
};

inline constexpr int kCtrlClassCount = 21;
extern const CTRL_CLASS CtrlClasses[kCtrlClassCount];

// The class sets as bit masks over the class index.
inline constexpr std::uint32_t kOutputClasses = 1721;   // 0, 3, 4, 5, 7, 9, 10
inline constexpr std::uint32_t kInputClasses = 2095431; // 0, 1, 2, 6, 8, 11 to 20
inline constexpr std::uint32_t kBinaryClasses = 789018; // 1, 3, 4, 9, 11, 18, 19

// The user's settings of a control, stored under "Cfg" of the control.
struct CTRL_CFG {
	std::string Name;
	std::string Node;        // resource path on the device, e.g. /3311/0/5850
	std::string Discription; // the stored key is spelled so
	std::int32_t Type = 0;   // index into CtrlClasses
	std::string Units;
	std::string Class;              // group name; group commands reach every control with it
	std::string ObjId;              // object instance text
	std::int32_t ObjTypeId = 0;     // 0: take it from the class
	std::int32_t ResTypeId = 0;     // 0: take it from the class
	std::int32_t UpdatePeriod = -1; // seconds between status queries; -1 automatic
	bool Inverse = false;
	double UpperLevel = 0;
	double LowerLevel = 0;
	double Hysteresis = 0;
	bool ReportAlarm = true;
	bool StoreData = false; // append every value to the control's sample file

	void Jsonize(JsonIO& io);
};

struct DEVICE_CTRL {
	std::int32_t ID = 0; // unique within the device, from 1
	// Seconds to the next status query; beside the ID, so that the per-second walk over
	// ten thousand devices' controls reads one cache line per control.
	std::int32_t StatusCountdown = 1;
	CTRL_CFG Cfg;
	std::int32_t LastCmdDuration = 0;
	double LastCmdLevel = 0;
	std::string LastRawCmd;
	bool LastUseRawCmd = false;
	std::int32_t LastRawCmdFmtType = -1;
	// What the device reported and what is pending; not stored.
	std::int32_t State = -1; // -1 unknown, 0 inactive, 1 active
	double Value = 0;
	std::string ValueText;
	std::string ObsToken;
	OBSERVE_ORDER ObsOrder; // the newest notification of the observation of ObsToken
	bool Observable = false;
	bool ObserveOn = false;
	bool ObserveRefused = false;
	bool HysteresisLatch = false;
	bool SampleWriteFailed = false; // the last write of the sample file failed, and the log says so
	std::int64_t LastUpdate = 0;    // seconds since 1970, 0 never
	std::int64_t LastCmdTime = 0;   // seconds since 1970, 0 never
	std::int32_t CmdDuration = 0;
	std::int32_t UpdateSeconds = 60;
	std::int32_t ReqFormat = 0;
	std::int32_t RxFormat = 0;
	std::int32_t LearnedObjId = 0;
	std::int32_t LearnedResId = 0;
	std::int32_t LearnedLevel = 0;
	std::int32_t LearnedIndex = 0;
	std::string LearnedName;
	// The statistics. After loading, the owner rolls them to its clock's present time.
	AVERAGES Averages;

	// GetName: the display name: Name, then (after a blank when Name is set) "<" Node ">"
	// when the node display is on or Name is empty; with `useIpso` the node's ids are
	// shown by name.
	std::string GetName(bool useIpso) const;
	// GetClassName: the class name of Type; empty outside the table.
	std::string GetClassName() const;
	bool IsOutput() const;
	bool IsInput() const;
	bool IsBinary() const;
	// The IPSO ids that carry the value: the configured ones, else the class's, else the
	// ones learned from a payload.
	std::int32_t GetObjTypeId() const;
	std::int32_t GetResTypeId() const;
	// ObjId, else the name learned from a payload.
	const std::string& GetObjIdText() const;
	// SetPollCountdown: the next status query 5 s before a reported value of `seconds`
	// validity runs out, at most the update period (65 s when automatic), at least 1 s.
	void SetPollCountdown(std::int32_t seconds);

	void Jsonize(JsonIO& io);
};
