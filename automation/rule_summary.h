#pragma once

// RuleSummary: one rule as the six short texts of a row of the rules list.

#include <functional>
#include <string>
#include <vector>

#include "automation/rule_record.h"

struct RULE_ROW {
	std::string Condition, When, More, Action, Does, With;
};

// The display names of a reference's device and control (empty when not found).
using RULE_NAMES = std::function<std::string(const DEV_CTRL_ID& ref, std::string& ctrlName)>;

// RuleSummary: the row of `rule`. `chainOpen` (the previous rule was "and" or "or") and
// `continuation` (the previous rule had "with") come from the row before and are set for
// the next one. A continuation shows only its action; a rule that goes on into the next
// ("and...", "or...") shows no action.
RULE_ROW RuleSummary(const RULE& rule, bool& chainOpen, bool& continuation, const RULE_NAMES& names);

// The rows of all rules, in order, starting with both flags clear.
std::vector<RULE_ROW> RuleRows(const std::vector<RULE>& rules, const RULE_NAMES& names);

// The flags for the row at `index`, taken from the rule before it.
void RuleRowFlags(const std::vector<RULE>& rules, int index, bool& chainOpen, bool& continuation);

// Whether the rule at `index` continues the action of the rule before it (that rule ends
// its chain, or continues one itself, and has "with").
bool IsContinuation(const std::vector<RULE>& rules, int index);
