#pragma once

// The rule editor's entries as plain values: what a rule shows when the editor opens
// (FormOfRule), and the checks and the storing of the entries when the user presses
// "Enter" (StoreRuleForm). Also the devices and controls the editor offers.

#include <optional>
#include <string>
#include <vector>

#include "automation/rule_record.h"

// Hours, minutes and seconds as typed; an empty field has no value.
struct CLOCK_FIELDS {
	std::optional<int> Hours, Minutes, Seconds;

	bool Empty() const { return !Hours && !Minutes && !Seconds; }
	// The seconds they stand for, an empty field counting as 0.
	int Total() const;
	static CLOCK_FIELDS Of(int seconds);
};

// A chosen device and control: the device's ID, the control's position in that device
// (-1 none), its ID and the device's number of controls.
struct RULE_TARGET {
	bool Device = false; // a device is chosen
	int DeviceId = 0;
	int Ctrl = -1;
	int CtrlId = 0;
	int CtrlCount = 0;
};

// How long an action lasts.
enum RULE_DURATION_TYPE { kDurationPulse = 0, kDurationTimed = 1, kDurationForever = 2 };

struct RULE_FORM {
	// The previous rule is "do" with "with": only the action part is edited.
	bool Continuation = false;

	int ConditionType = RULE_COND_DEVICE;
	RULE_TARGET ConditionTarget;
	int Condition = RULE_NONE; // the chosen word's code, 0 none
	std::optional<double> Level, Hysteresis;
	CLOCK_FIELDS Start, Finish;
	int Days = 0;
	int More = RULE_DO;

	int ActionType = RULE_ACT_DEVICE;
	RULE_TARGET ActionTarget;
	std::string Group;
	int Action = RULE_ACT_NONE;
	std::optional<double> ActionLevel;
	int DurationType = kDurationPulse;
	CLOCK_FIELDS Length;
	bool With = false;
	bool Follow = true;
};

// FormOfRule: the entries the editor opens with for `rule` (targets carry only the IDs;
// the editor fills in positions from its lists).
RULE_FORM FormOfRule(const RULE& rule, bool continuation);

// StoreRuleForm: checks every entry, in the editor's order, and returns the message of the
// first failure with `rule` untouched; when all pass, writes the entries into `rule` and
// returns an empty text. Oscillate takes its on-time from the length fields and never
// follows its condition.
std::string StoreRuleForm(const RULE_FORM& form, RULE& rule);

// The controls and devices the editor offers, copied from the device list.
struct RULE_CTRL_CHOICE {
	int Id = 0;
	std::string Name; // display name
	int Type = 0;     // class index
	bool Output = false;
	std::string Group; // its Class setting
};
struct RULE_DEVICE_CHOICE {
	int Id = 0;
	std::string Name;
	std::vector<RULE_CTRL_CHOICE> Ctrls;
};

// The distinct non-empty groups of every control, in device and control order.
std::vector<std::string> RuleGroups(const std::vector<RULE_DEVICE_CHOICE>& devices);
// The class of the first control of `group`, in device and control order; -1 when none
// belongs to it (or the group is empty).
int FirstClassInGroup(const std::vector<RULE_DEVICE_CHOICE>& devices, const std::string& group);
