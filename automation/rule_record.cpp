#include "automation/rule_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(int year, int month, int day)
{
	std::int64_t y = year - (month <= 2 ? 1 : 0);
	std::int64_t era = (y >= 0 ? y : y - 399) / 400;
	std::int64_t yoe = y - era * 400;
	std::int64_t mp = (month + 9) % 12;
	std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
	std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + doe - 719468;
}

// A device that reports a level back may round it; a level within this distance counts
// as already set, so that its report does not trigger the same command again.
bool SameLevel(double value, double level)
{
	return std::fabs(value - level) <= std::max(0.01, std::fabs(level) * 1e-3);
}

// {"Id": DEV_CTRL_ID}: how a rule wraps its control reference.
struct DEV_HOLDER {
	DEV_CTRL_ID& id;
	void Jsonize(JsonIO& io) { io("Id", id); }
};

bool Earlier(std::int64_t t, std::int64_t than)
{
	return t != -1 && (than == -1 || t < than);
}

} // namespace

std::int64_t LocalSeconds(const LOCAL_TIME& t)
{
	return DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + t.SecondOfDay();
}

int DayBit(int weekday)
{
	return 1 << ((weekday + 6) % 7);
}

void RULE_CONDITION::Jsonize(JsonIO& io)
{
	DEV_HOLDER dev{Dev};
	io("Type", Type)("Dev", dev)("StartTime", StartTime)("Duration", Duration)("Days", Days)("Level", Level)(
	    "Hysteresis", Hysteresis)("Condition", Condition)("More", More);
}

bool RULE_CONDITION::InTimeWindow(int secondOfDay, int todayBit, int prevBit) const
{
	std::int64_t start = StartTime;
	std::int64_t end = start + Duration;
	if((Days == 0 || (Days & todayBit)) && start <= secondOfDay && secondOfDay < end)
		return true;
	// The part of yesterday's window that runs past midnight.
	return end >= kSecondsPerDay && (Days == 0 || (Days & prevBit)) && secondOfDay < end - kSecondsPerDay;
}

bool RULE_CONDITION::TestTime(const LOCAL_TIME& now) const
{
	bool inside = InTimeWindow(now.SecondOfDay(), DayBit(now.weekday), DayBit(now.weekday + 6));
	return Condition == RULE_OUTSIDE ? !inside : inside;
}

std::int64_t RULE_CONDITION::NextBoundary(std::int64_t now) const
{
	if(Duration <= 0)
		return -1;
	std::int64_t today = now - (now % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
	std::int64_t start = StartTime;
	std::int64_t end = start + Duration;
	std::int64_t next = -1;
	for(std::int64_t t : {today - kSecondsPerDay + end, today + start, today + end, today + kSecondsPerDay + start})
		if(t > now && Earlier(t, next))
			next = t;
	return next;
}

bool RULE_CONDITION::TestDevice(CTRL_ACCESS& devices, bool& missing)
{
	int state = -1;
	double v = 0;
	bool offline = false;
	if(!devices.GetCtrlState(Dev, state, v, offline)) {
		if(offline && Condition == RULE_OFFLINE)
			return true;
		missing = true;
		Latched = false;
		return false;
	}
	double l = Level, h = Hysteresis;
	bool result = false;
	switch(Condition) {
	case RULE_NONE:
		missing = true;
		Latched = false;
		return false;
	case RULE_ACTIVE: result = state != 0 && state != -1; break;
	case RULE_INACTIVE: result = state == 0; break;
	case RULE_EQUAL: result = v == l || (Latched && l - h <= v && v <= l + h); break;
	case RULE_GREATER: result = v > l || (Latched && v > l - h); break;
	case RULE_LESS: result = v < l || (Latched && v < l + h); break;
	case RULE_GREATER_EQUAL: result = v >= l || (Latched && v >= l - h); break;
	case RULE_LESS_EQUAL: result = v <= l || (Latched && v <= l + h); break;
	case RULE_NOT_EQUAL: result = v != l; break;
	default: result = false; break;
	}
	if(!result)
		Latched = false;
	else if(h != 0)
		Latched = true;
	return result;
}

void RULE_ACTION::Jsonize(JsonIO& io)
{
	DEV_HOLDER dev{Dev};
	int follow = Follow ? 1 : 0; // stored as the number 1 or 0; true and false are read too
	io("Type", Type)("Dev", dev)("Group", Group)("Duration", Duration)("Action", Action)("Follow", follow)(
	    "Level", Level)("With", With);
	Follow = follow != 0;
}

bool RULE_ACTION::ReadState(CTRL_ACCESS& devices, int& state, double& value)
{
	bool offline = false;
	if(Type != RULE_ACT_GROUP)
		return devices.GetCtrlState(Dev, state, value, offline);
	// A group has no control of its own: its first member stands for it.
	DEV_CTRL_ID first;
	return devices.FindFirstInGroup(Group, first) && devices.GetCtrlState(first, state, value, offline);
}

bool RULE_ACTION::NeedsChange(CTRL_ACCESS& devices, bool start, bool& active)
{
	int state = -1;
	double value = 0;
	if(!ReadState(devices, state, value) || state == -1)
		return false;
	active = state != 0;
	if(start) {
		switch(Action) {
		case RULE_ON: return !Held && state == 0;
		case RULE_OFF: return !Held && state != 0;
		case RULE_TOGGLE: return !Held && !Applied;
		case RULE_OSCILLATE: return !Applied;
		case RULE_SET_LEVEL: return !SameLevel(value, Level);
		default: return false;
		}
	}
	Held = false;
	if(!Following)
		return false;
	switch(Action) {
	case RULE_ON: return state != 0;
	case RULE_OFF: return state == 0;
	case RULE_TOGGLE:
	case RULE_OSCILLATE: return Applied;
	default: return false;
	}
}

bool RULE_ACTION::Send(CTRL_ACCESS& devices, const std::string& value)
{
	if(Type == RULE_ACT_DEVICE)
		return devices.Command(value, Dev, kCmdRule, 0);
	if(Type == RULE_ACT_GROUP)
		return devices.CommandGroup(value, Group, kCmdRule, 0);
	return false;
}

void RULE_ACTION::ArmEnd(std::int64_t nowMs, std::int64_t& nextEnd)
{
	EndTime = nowMs + std::int64_t(Duration) * 1000;
	if(Earlier(EndTime, nextEnd))
		nextEnd = EndTime;
}

void RULE_ACTION::Start(CTRL_ACCESS& devices, std::int64_t nowMs, std::int64_t& nextEnd, bool active)
{
	std::string value;
	switch(Action) {
	case RULE_ON: value = "1"; break;
	case RULE_OFF: value = "0"; break;
	case RULE_TOGGLE:
	case RULE_OSCILLATE: value = active ? "0" : "1"; break;
	case RULE_SET_LEVEL: value = NumberText(Level); break;
	default: return;
	}
	if(Send(devices, value)) {
		if(Follow)
			Applied = Action == RULE_TOGGLE;
		else {
			Applied = true;
			if(Duration == -1)
				EndTime = -1;
			else
				ArmEnd(nowMs, nextEnd);
		}
	}
	Following = Follow;
}

void RULE_ACTION::Stop(CTRL_ACCESS& devices, std::int64_t nowMs, std::int64_t& nextEnd, bool force)
{
	if(!Applied && !force)
		return;
	if(!force && (EndTime == -1 || EndTime > nowMs)) {
		if(Earlier(EndTime, nextEnd))
			nextEnd = EndTime;
		return;
	}
	std::string value;
	bool rearm = false;
	switch(Action) {
	case RULE_ON:
		value = "0";
		Held = true;
		break;
	case RULE_OFF:
		value = "1";
		Held = true;
		break;
	case RULE_TOGGLE: {
		int state = -1;
		double level = 0;
		if(ReadState(devices, state, level) && state != -1) {
			value = state != 0 ? "0" : "1";
			Held = true;
		}
		break;
	}
	case RULE_OSCILLATE:
		value = "0";
		rearm = true;
		break;
	default: return;
	}
	if(!value.empty() && Send(devices, value) && rearm)
		ArmEnd(nowMs, nextEnd);
	Following = false;
	Applied = false;
	if(force)
		Held = false;
}

void RULE::Jsonize(JsonIO& io)
{
	io("Condition", Condition)("Action", Action);
}
