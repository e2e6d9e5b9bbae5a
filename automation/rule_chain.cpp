#include "automation/rule_chain.h"

RULE RuleSettings(const RULE& rule)
{
	RULE out = rule;
	const RULE fresh;
	out.Condition.Latched = fresh.Condition.Latched;
	out.Action.Applied = fresh.Action.Applied;
	out.Action.Held = fresh.Action.Held;
	out.Action.Following = fresh.Action.Following;
	out.Action.EndTime = fresh.Action.EndTime;
	return out;
}

int StoreRuleEdit(std::vector<RULE>& rules, int index, const RULE& edited)
{
	const bool isNew = index < 0 || index >= static_cast<int>(rules.size());
	const RULE before = isNew ? RULE{} : rules[static_cast<size_t>(index)];
	RULE rule = RuleSettings(edited);
	if(isNew) {
		rules.push_back(rule);
		index = static_cast<int>(rules.size()) - 1;
	}
	else {
		rule.Condition.Latched = before.Condition.Latched;
		rule.Action.Applied = before.Action.Applied;
		rule.Action.Held = before.Action.Held;
		rule.Action.Following = before.Action.Following;
		rule.Action.EndTime = before.Action.EndTime;
		rules[static_cast<size_t>(index)] = rule;
	}
	const auto after = [&rules, index] { return rules.begin() + index + 1; };
	if(before.Condition.More == RULE_DO && rule.Condition.More != RULE_DO) {
		// The chain must still end in a rule with an action.
		RULE end = RuleSettings(rule);
		end.Condition.More = RULE_DO;
		rules.insert(after(), end);
	}
	if(!before.Action.With && rule.Action.With) {
		RULE next = RuleSettings(rule);
		next.Action.With = false;
		rules.insert(after(), next);
	}
	else if(before.Action.With && !rule.Action.With) {
		bool more = true;
		while(more && after() != rules.end()) {
			more = after()->Action.With;
			rules.erase(after());
		}
	}
	return index;
}
