#include "automation/rule_form.h"

#include <algorithm>

namespace {

constexpr int kHour = 3600;

// The length fields apply: Oscillate's on-time, or a timed action that does not follow.
bool NeedsLength(const RULE_FORM& f)
{
	if(f.Action == RULE_OSCILLATE)
		return true;
	const bool switching = f.Action == RULE_ON || f.Action == RULE_OFF || f.Action == RULE_TOGGLE;
	return switching && !f.Follow && f.DurationType == kDurationTimed;
}

std::string CheckCondition(const RULE_FORM& f)
{
	if(f.ConditionType == RULE_COND_TIME) {
		if(f.Start.Empty())
			return "You must enter a start time";
		if(f.Finish.Empty())
			return "You must enter a finish time";
		return {};
	}
	const RULE_TARGET& t = f.ConditionTarget;
	if(!t.Device)
		return "You must enter a condition device";
	if(t.Ctrl < 0)
		return "You must enter a condition control";
	if(t.Ctrl >= t.CtrlCount)
		return "Condition control is out of range";
	if(f.Condition == RULE_NONE)
		return "You must enter a condition's condition";
	if(f.Condition >= RULE_EQUAL && !f.Level)
		return "You must set a condition level";
	return {};
}

std::string CheckAction(const RULE_FORM& f)
{
	if(f.ActionType == RULE_ACT_GROUP) {
		if(f.Group.empty())
			return "You must enter an actions group";
	}
	else {
		const RULE_TARGET& t = f.ActionTarget;
		if(!t.Device)
			return "You must set an action device";
		if(t.Ctrl < 0)
			return "You must set an action control";
		if(t.Ctrl >= t.CtrlCount)
			return "Action control is out of range";
	}
	if(f.Action == RULE_ACT_NONE)
		return "You must set an actions's action";
	if(f.Action == RULE_SET_LEVEL && !f.ActionLevel)
		return "You must set an action level";
	if(NeedsLength(f) && f.Length.Empty())
		return "You must enter a duration";
	return {};
}

void StoreCondition(const RULE_FORM& f, RULE_CONDITION& c)
{
	if(f.ConditionType == RULE_COND_TIME) {
		const int s = f.Start.Total(), e = f.Finish.Total();
		c.StartTime = s;
		// Equal times mean a whole day; a finish before the start runs past midnight.
		c.Duration = e > s ? e - s : kSecondsPerDay - (s - e);
		c.Days = f.Days;
		if(f.Condition != RULE_NONE)
			c.Condition = f.Condition;
	}
	else {
		c.Dev.DeviceId = f.ConditionTarget.DeviceId;
		c.Dev.CtrlId = f.ConditionTarget.CtrlId;
		c.Condition = f.Condition;
		if(f.Level)
			c.Level = *f.Level;
		if(f.Hysteresis)
			c.Hysteresis = *f.Hysteresis;
	}
	c.Type = f.ConditionType;
	c.More = f.More;
}

void StoreAction(const RULE_FORM& f, RULE_ACTION& a)
{
	if(f.ActionType == RULE_ACT_GROUP)
		a.Group = f.Group;
	else {
		a.Dev.DeviceId = f.ActionTarget.DeviceId;
		a.Dev.CtrlId = f.ActionTarget.CtrlId;
	}
	a.Follow = f.Follow;
	switch(f.DurationType) {
	case kDurationForever: a.Duration = -1; break;
	case kDurationTimed: a.Duration = f.Length.Total(); break;
	default: a.Duration = 0; break;
	}
	if(f.Action == RULE_OSCILLATE) {
		a.Duration = f.Length.Total();
		a.Follow = false;
	}
	if(f.Action == RULE_SET_LEVEL && f.ActionLevel)
		a.Level = *f.ActionLevel;
	a.Action = f.Action;
	a.Type = f.ActionType;
	a.With = f.With;
}

} // namespace

int CLOCK_FIELDS::Total() const
{
	return Hours.value_or(0) * kHour + Minutes.value_or(0) * 60 + Seconds.value_or(0);
}

CLOCK_FIELDS CLOCK_FIELDS::Of(int seconds)
{
	return {seconds / kHour, seconds / 60 % 60, seconds % 60};
}

RULE_FORM FormOfRule(const RULE& rule, bool continuation)
{
	const RULE_CONDITION& c = rule.Condition;
	const RULE_ACTION& a = rule.Action;
	RULE_FORM f;
	f.Continuation = continuation;
	f.ConditionType = c.Type;
	f.ConditionTarget.DeviceId = c.Dev.DeviceId;
	f.ConditionTarget.CtrlId = c.Dev.CtrlId;
	f.Condition = c.Condition;
	f.Level = c.Level;
	f.Hysteresis = c.Hysteresis;
	if(c.StartTime >= 0 && c.StartTime < kSecondsPerDay) {
		int finish = c.StartTime + c.Duration;
		if(finish >= kSecondsPerDay)
			finish -= kSecondsPerDay;
		f.Start = CLOCK_FIELDS::Of(c.StartTime);
		f.Finish = CLOCK_FIELDS::Of(finish);
	}
	f.Days = c.Days;
	f.More = c.More;
	f.ActionType = a.Type;
	f.ActionTarget.DeviceId = a.Dev.DeviceId;
	f.ActionTarget.CtrlId = a.Dev.CtrlId;
	f.Group = a.Group;
	f.Action = a.Action;
	f.ActionLevel = a.Level;
	if(a.Duration == 0)
		f.DurationType = kDurationPulse;
	else if(a.Duration == -1)
		f.DurationType = kDurationForever;
	else {
		f.DurationType = kDurationTimed;
		f.Length = CLOCK_FIELDS::Of(a.Duration);
	}
	f.With = a.With;
	f.Follow = a.Follow;
	return f;
}

std::string StoreRuleForm(const RULE_FORM& form, RULE& rule)
{
	const bool actionPart = form.Continuation || form.More == RULE_DO;
	if(!form.Continuation)
		if(std::string error = CheckCondition(form); !error.empty())
			return error;
	if(actionPart)
		if(std::string error = CheckAction(form); !error.empty())
			return error;
	if(!form.Continuation)
		StoreCondition(form, rule.Condition);
	if(actionPart)
		StoreAction(form, rule.Action);
	return {};
}

std::vector<std::string> RuleGroups(const std::vector<RULE_DEVICE_CHOICE>& devices)
{
	std::vector<std::string> groups;
	for(const RULE_DEVICE_CHOICE& d : devices)
		for(const RULE_CTRL_CHOICE& c : d.Ctrls)
			if(!c.Group.empty() && std::find(groups.begin(), groups.end(), c.Group) == groups.end())
				groups.push_back(c.Group);
	return groups;
}

int FirstClassInGroup(const std::vector<RULE_DEVICE_CHOICE>& devices, const std::string& group)
{
	if(group.empty())
		return -1;
	for(const RULE_DEVICE_CHOICE& d : devices)
		for(const RULE_CTRL_CHOICE& c : d.Ctrls)
			if(c.Group == group)
				return c.Type;
	return -1;
}
