#pragma once

// Storing an edited rule while keeping the chains whole: a rule that stops ending its
// chain ("do" becomes "and" or "or") gets a copy after it that ends the chain, a rule that
// gains "with" gets a copy after it to continue into, and a rule that loses "with" loses
// the continuations after it.

#include <vector>

#include "automation/rule_record.h"

// StoreRuleEdit: puts `edited` at `index` of `rules` (appended when `index` is outside the
// rules: a new rule) and keeps the chains whole; returns the rule's index. An existing rule
// keeps its runtime state; the copies inserted start with none.
int StoreRuleEdit(std::vector<RULE>& rules, int index, const RULE& edited);

// The rule's settings with the runtime state of a new rule.
RULE RuleSettings(const RULE& rule);
