#include "automation/rule_words.h"

#include "automation/rule_record.h"

namespace {

// Control classes by their index in the class table.
enum {
	kBinaryInput = 1,
	kAnalogInput = 2,
	kOutput = 3,
	kRelay = 4,
	kLevelOutput = 5,
	kLight = 9,
};

const std::vector<RULE_WORD> kCompare = {{RULE_EQUAL, "Equal"},
                                         {RULE_GREATER, "Greater"},
                                         {RULE_LESS, "Less"},
                                         {RULE_GREATER_EQUAL, "Greater or equal"},
                                         {RULE_LESS_EQUAL, "Less or equal"},
                                         {RULE_NOT_EQUAL, "Not equal"}};

void Add(std::vector<RULE_WORD>& to, const std::vector<RULE_WORD>& words)
{
	to.insert(to.end(), words.begin(), words.end());
}

} // namespace

CONDITION_WORDS ConditionWords(int conditionType, int ctrlClass)
{
	CONDITION_WORDS out;
	if(conditionType == RULE_COND_TIME) {
		out.words = {{RULE_WITHIN, "Within"}, {RULE_OUTSIDE, "Outside"}};
		return out;
	}
	if(ctrlClass < 0)
		return out;
	out.words = {{RULE_ACTIVE, "Active"}, {RULE_INACTIVE, "Inactive"}};
	const std::vector<RULE_WORD> relay = {{RULE_ACTIVE, "Close"}, {RULE_INACTIVE, "Open"}};
	switch(ctrlClass) {
	case kBinaryInput:
	case kOutput: break;
	case kAnalogInput:
	case kLevelOutput:
		Add(out.words, kCompare);
		out.levels = true;
		break;
	case kRelay: Add(out.words, relay); break;
	default:
		Add(out.words, kCompare);
		Add(out.words, relay);
		out.levels = true;
		break;
	}
	return out;
}

ACTION_WORDS DeviceActionWords(bool ctrlChosen)
{
	if(!ctrlChosen)
		return {{}, false};
	return {{{RULE_ON, "On"},
	         {RULE_OFF, "Off"},
	         {RULE_TOGGLE, "Toggle"},
	         {RULE_OSCILLATE, "Oscillate"},
	         {RULE_SET_LEVEL, "Set level"}},
	        true};
}

ACTION_WORDS GroupActionWords(int firstClass)
{
	switch(firstClass) {
	case kOutput:
	case kLight:
		return {{{RULE_ON, "On"}, {RULE_OFF, "Off"}, {RULE_TOGGLE, "Toggle"}, {RULE_OSCILLATE, "Oscillate"}}, false};
	case kRelay:
		return {{{RULE_ON, "Closed"}, {RULE_OFF, "Open"}, {RULE_TOGGLE, "Toggle"}, {RULE_OSCILLATE, "Oscillate"}},
		        false};
	case kLevelOutput: return {{{RULE_SET_LEVEL, "Set level"}}, true};
	default: return {{}, std::nullopt};
	}
}

ACTION_ENABLES ActionEnables(int action, bool follow, bool timed)
{
	switch(action) {
	case RULE_ON:
	case RULE_OFF:
	case RULE_TOGGLE: return {true, !follow, !follow && timed, false};
	case RULE_OSCILLATE: return {false, false, true, false};
	case RULE_SET_LEVEL: return {false, false, false, true};
	default: return {};
	}
}

