#pragma once

// One rule: a condition (a device control's state or value, or a time window) and the
// action it drives (switching one control or a group of controls). Consecutive rules
// chain their conditions with "and"/"or"; see RULES for the pass over all of them.

#include <cstdint>
#include <string>

#include "automation/ctrl_access.h"
#include "automation/dev_ctrl_id.h"
#include "base/clock.h"
#include "base/json_io.h"

enum RULE_CONDITION_TYPE { RULE_COND_DEVICE = 0, RULE_COND_TIME = 1 };

enum RULE_CONDITION_CODE {
	RULE_NONE = 0,
	RULE_ACTIVE = 1,
	RULE_INACTIVE = 2,
	RULE_EQUAL = 3,
	RULE_GREATER = 4,
	RULE_LESS = 5,
	RULE_GREATER_EQUAL = 6,
	RULE_LESS_EQUAL = 7,
	RULE_NOT_EQUAL = 8,
	RULE_WITHIN = 9,
	RULE_OUTSIDE = 10,
	RULE_OFFLINE = 11,
};

enum RULE_ACTION_TYPE { RULE_ACT_DEVICE = 0, RULE_ACT_GROUP = 1 };

enum RULE_ACTION_CODE {
	RULE_ACT_NONE = 0,
	RULE_ON = 1,
	RULE_OFF = 2,
	RULE_TOGGLE = 3,
	RULE_OSCILLATE = 4,
	RULE_SET_LEVEL = 5,
};

enum RULE_MORE { RULE_DO = 0, RULE_AND = 1, RULE_OR = 2 };

inline constexpr int kSecondsPerDay = 86400;

// Seconds of a local clock reading counted from 1970-01-01 00:00 local: the days of the
// civil date times 86400 plus the second of the day. Windows are planned on this scale so
// that a boundary after midnight is later than one before it.
std::int64_t LocalSeconds(const LOCAL_TIME& t);
// The weekday bit of a rule's day mask: bit 0 Monday ... bit 6 Sunday.
int DayBit(int weekday);

struct RULE_CONDITION {
	int Type = RULE_COND_DEVICE;
	DEV_CTRL_ID Dev;
	int Condition = RULE_NONE;
	double Level = 0;
	double Hysteresis = 0;
	int StartTime = 0; // seconds of the day
	int Duration = 0;  // seconds; the window may run past midnight
	int Days = 0;      // bit 0 Monday .. bit 6 Sunday; 0 every day
	int More = RULE_DO;
	bool Latched = false; // runtime only

	void Jsonize(JsonIO& io);

	// InTimeWindow: whether `secondOfDay` lies in the window on a day with `todayBit`,
	// whose previous day has `prevBit` (start inclusive, end exclusive).
	bool InTimeWindow(int secondOfDay, int todayBit, int prevBit) const;
	// The time test: inside the window, or outside for "Outside".
	bool TestTime(const LOCAL_TIME& now) const;
	// NextBoundary: the first window start or end (on the LocalSeconds scale) after `now`,
	// looking into the next day.
	std::int64_t NextBoundary(std::int64_t now) const;
	// TestDevice: the device test with hysteresis. A control that cannot be read sets
	// `missing` (unless the device is offline and the code is "offline").
	bool TestDevice(CTRL_ACCESS& devices, bool& missing);
};

struct RULE_ACTION {
	int Type = RULE_ACT_DEVICE;
	DEV_CTRL_ID Dev;
	std::string Group;
	int Action = RULE_ACT_NONE;
	bool Follow = true;
	double Level = 0;
	int Duration = 0; // 0 pulse, -1 forever, else seconds; for Oscillate the on-time
	bool With = false;
	// Runtime only.
	bool Applied = false;
	bool Held = false;
	bool Following = false;
	std::int64_t EndTime = -1; // monotonic milliseconds of the revert; -1 none

	void Jsonize(JsonIO& io);

	// NeedsChange: whether starting (or, with start false, reverting) would change the
	// control; `active` receives the control's state when it could be read. A group is
	// judged by its first member.
	bool NeedsChange(CTRL_ACCESS& devices, bool start, bool& active);
	// Start: sends the action's value; arms EndTime for a non-follow action and lowers
	// `nextEnd` to it.
	void Start(CTRL_ACCESS& devices, std::int64_t nowMs, std::int64_t& nextEnd, bool active);
	// Stop: reverts an applied action once its end is due (or at once with `force`).
	void Stop(CTRL_ACCESS& devices, std::int64_t nowMs, std::int64_t& nextEnd, bool force);

private:
	bool Send(CTRL_ACCESS& devices, const std::string& value);
	bool ReadState(CTRL_ACCESS& devices, int& state, double& value);
	void ArmEnd(std::int64_t nowMs, std::int64_t& nextEnd);
};

struct RULE {
	RULE_CONDITION Condition;
	RULE_ACTION Action;

	void Jsonize(JsonIO& io);
};
