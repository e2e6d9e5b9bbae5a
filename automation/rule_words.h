#pragma once

// The words the rule editor offers for a condition and an action, by the chosen control's
// class, and which of the action's fields apply to the chosen action.

#include <optional>
#include <vector>

struct RULE_WORD {
	int code;
	const char* word;
};

struct CONDITION_WORDS {
	std::vector<RULE_WORD> words;
	bool levels = false; // "Level:" and "Hysteresis:" apply
};

// ConditionWords: a time condition offers "Within" and "Outside"; a device condition needs
// a chosen control (`ctrlClass` its class index, negative when none is chosen).
CONDITION_WORDS ConditionWords(int conditionType, int ctrlClass);

struct ACTION_WORDS {
	std::vector<RULE_WORD> words;
	std::optional<bool> level; // the action level's enable; none leaves it as it is
};

// DeviceActionWords: the words for one control; none until a control is chosen.
ACTION_WORDS DeviceActionWords(bool ctrlChosen);
// GroupActionWords: the words for a group, by the class of its first control (negative
// when the group is empty or no control belongs to it).
ACTION_WORDS GroupActionWords(int firstClass);

// Which action fields can be changed for the chosen action code.
struct ACTION_ENABLES {
	bool follow = false;
	bool durationType = false;
	bool length = false;
	bool level = false;
};
// `timed`: "Timed" is the chosen duration kind.
ACTION_ENABLES ActionEnables(int action, bool follow, bool timed);

