#include "automation/rule_summary.h"

#include <algorithm>

#include "automation/ctrl_access.h"

namespace {

std::string Hms(int seconds)
{
	return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" +
	       std::to_string(seconds % 60);
}

std::string DayWords(int days)
{
	static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
	std::string out;
	for(int bit = 0; bit < 7; bit++)
		if(days & (1 << bit))
			out += kDays[bit];
	return out;
}

std::string Target(const DEV_CTRL_ID& ref, const RULE_NAMES& names)
{
	std::string ctrl;
	std::string text = names ? names(ref, ctrl) : std::string();
	if(!ctrl.empty())
		text += " - " + ctrl;
	return text;
}

std::string WhenText(const RULE_CONDITION& c)
{
	if(c.Type == RULE_COND_TIME) {
		if(c.Condition == RULE_WITHIN)
			return " Within";
		if(c.Condition == RULE_OUTSIDE)
			return " Outside";
		return {};
	}
	static const char* const kWords[] = {"Active", "Inactive", "=", ">", "<", ">=", "<=", "not ="};
	if(c.Condition < RULE_ACTIVE || c.Condition > RULE_NOT_EQUAL)
		return {};
	std::string text = kWords[c.Condition - 1];
	if(c.Condition >= RULE_EQUAL)
		text += " " + NumberText(c.Level);
	return text;
}

std::string DoesText(const RULE_ACTION& a)
{
	static const char* const kWords[] = {"On", "Off", "Toggle", "Oscillate", "Set level"};
	if(a.Action < RULE_ON || a.Action > RULE_SET_LEVEL)
		return {};
	std::string text = kWords[a.Action - 1];
	if(a.Action == RULE_SET_LEVEL)
		text += " " + NumberText(a.Level);
	return text;
}

} // namespace

RULE_ROW RuleSummary(const RULE& rule, bool& chainOpen, bool& continuation, const RULE_NAMES& names)
{
	const RULE_CONDITION& c = rule.Condition;
	const RULE_ACTION& a = rule.Action;
	RULE_ROW row;
	bool actionRow = true;
	if(!continuation) {
		if(c.Type == RULE_COND_TIME)
			row.Condition = Hms(c.StartTime) + " " + DayWords(c.Days) + " for " + Hms(c.Duration);
		else
			row.Condition = Target(c.Dev, names);
		row.When = WhenText(c);
		if(c.More == RULE_AND || c.More == RULE_OR) {
			row.More = c.More == RULE_AND ? "and..." : "or...";
			actionRow = false;
		}
		else if(c.More == RULE_DO)
			row.More = "do";
		chainOpen = !actionRow;
	}
	if(actionRow) {
		row.Action = a.Type == RULE_ACT_GROUP ? a.Group : Target(a.Dev, names);
		row.Does = DoesText(a);
		row.With = a.With ? "with..." : "";
	}
	continuation = actionRow && a.With;
	return row;
}

std::vector<RULE_ROW> RuleRows(const std::vector<RULE>& rules, const RULE_NAMES& names)
{
	std::vector<RULE_ROW> rows;
	rows.reserve(rules.size());
	bool chainOpen = false, continuation = false;
	for(const RULE& rule : rules)
		rows.push_back(RuleSummary(rule, chainOpen, continuation, names));
	return rows;
}

void RuleRowFlags(const std::vector<RULE>& rules, int index, bool& chainOpen, bool& continuation)
{
	chainOpen = continuation = false;
	if(index <= 0 || index > static_cast<int>(rules.size()))
		return;
	const RULE& prev = rules[static_cast<size_t>(index - 1)];
	continuation = prev.Action.With;
	chainOpen = !prev.Action.With && prev.Condition.More != RULE_DO;
}

bool IsContinuation(const std::vector<RULE>& rules, int index)
{
	bool chainOpen = false, continuation = false;
	const int end = std::min(index, static_cast<int>(rules.size()));
	for(int i = 0; i < end; i++)
		RuleSummary(rules[static_cast<size_t>(i)], chainOpen, continuation, nullptr);
	return index > 0 && continuation;
}
