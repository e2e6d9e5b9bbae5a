// The rule editor's logic without its window: what a rule shows on opening, the checks and
// storing of "Enter", the words per control class, and the chain upkeep.

#include <gtest/gtest.h>

#include "automation/rule_chain.h"
#include "automation/rule_form.h"
#include "automation/rule_words.h"

namespace {

// ctrl is a position in the device's list and ctrlId the ID that ends up in the rule, so the two
// need not match. With the default ctrlCount of 3, positions 0 to 2 are in range and 3 is the
// first one past the end.
RULE_TARGET Chosen(int deviceId, int ctrl, int ctrlId, int ctrlCount = 3)
{
	return {true, deviceId, ctrl, ctrlId, ctrlCount};
}

// A complete device rule: device 1's control 0 "Greater" 25 switches device 2's control 1 on.
RULE_FORM GoodForm()
{
	// Follow keeps its default, which is ticked, so this form needs no duration. A test that wants
	// a length checked has to clear Follow or choose Oscillate.
	RULE_FORM f;
	f.ConditionTarget = Chosen(1, 0, 10);
	f.Condition = RULE_GREATER;
	f.Level = 25;
	f.Hysteresis = 2;
	f.ActionTarget = Chosen(2, 1, 21);
	f.Action = RULE_ON;
	return f;
}

// Stores over a copy of start, so a test can put marks in start and see which fields StoreRuleForm
// leaves alone.
RULE Stored(const RULE_FORM& f, const RULE& start = RULE{})
{
	RULE r = start;
	const std::string error = StoreRuleForm(f, r);
	// EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
	// function that returns a RULE.
	EXPECT_EQ(error, "");
	return r;
}

std::string Words(const std::vector<RULE_WORD>& words)
{
	std::string out;
	for(const RULE_WORD& w : words)
		out += std::to_string(w.code) + " " + w.word + ",";
	return out;
}

// A rule keeps a window as start second and length, not as two times. The length is finish minus
// start, plus 86400 when that is not positive: 22:00 to 02:00 gives 7200 - 79200 + 86400 = 14400,
// and equal times give 86400 instead of an empty window.
TEST(RuleEditor, TimeWindowsStoreAndReopen)
{
	struct ROW {
		const char* name;
		CLOCK_FIELDS start, finish;
		int startTime, duration;
		// The finish is worked out again from start and length, modulo a day: 79200 + 14400 =
		// 93600, less 86400 is 7200, or 2:00:00. A field left empty comes back as 0.
		CLOCK_FIELDS reopenFinish;
	};
	const ROW rows[] = {
	    {"past midnight", {22, 0, 0}, {2, 0, 0}, 79200, 14400, {2, 0, 0}},
	    {"equal times are a whole day", {8, 30, 0}, {8, 30, 0}, 30600, 86400, {8, 30, 0}},
	    {"same day", {6, 0, 15}, {18, 45, 30}, 21615, 45915, {18, 45, 30}},
	    {"empty fields count as 0", {7, {}, {}}, {{}, 30, {}}, 25200, 86400 - 25200 + 1800, {0, 30, 0}},
	    {"one second before the start", {0, 0, 1}, {0, 0, 0}, 1, 86399, {0, 0, 0}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		RULE_FORM f = GoodForm();
		f.ConditionType = RULE_COND_TIME;
		f.Condition = RULE_WITHIN;
		f.Start = row.start;
		f.Finish = row.finish;
		const RULE r = Stored(f);
		EXPECT_EQ(r.Condition.Type, RULE_COND_TIME);
		EXPECT_EQ(r.Condition.StartTime, row.startTime);
		EXPECT_EQ(r.Condition.Duration, row.duration);
		const RULE_FORM back = FormOfRule(r, false);
		EXPECT_EQ(back.Start.Total(), row.startTime);
		EXPECT_EQ(back.Finish.Hours, row.reopenFinish.Hours);
		EXPECT_EQ(back.Finish.Minutes, row.reopenFinish.Minutes);
		EXPECT_EQ(back.Finish.Seconds, row.reopenFinish.Seconds);
	}
}

// Days is a bit mask with Monday in bit 0 and Sunday in bit 6, so Monday and Wednesday are 1 + 4 =
// 5.
TEST(RuleEditor, DaysAndConditionWordStoreAndReopen)
{
	RULE_FORM f = GoodForm();
	f.ConditionType = RULE_COND_TIME;
	f.Condition = RULE_OUTSIDE;
	f.Start = {1, 0, 0};
	f.Finish = {2, 0, 0};
	f.Days = 1 | 4; // Mon and Wed
	const RULE r = Stored(f);
	EXPECT_EQ(r.Condition.Days, 5);
	EXPECT_EQ(r.Condition.Condition, RULE_OUTSIDE);
	EXPECT_EQ(FormOfRule(r, false).Days, 5);
}

// One number holds both the kind and the length of an action: 0 is a pulse, -1 is forever and a
// positive value is a time in seconds, so 1:02:03 becomes 3723. On reopening, the kind is read
// back from that number, which is why Oscillate, stored with a length, comes back as timed
// whatever kind the form had.
TEST(RuleEditor, ActionDurationsStoreAndReopen)
{
	struct ROW {
		const char* name;
		int action;
		bool follow;
		int durationType;
		CLOCK_FIELDS length;
		int duration;
		bool storedFollow;
		int reopenType;
	};
	const ROW rows[] = {
	    {"pulse", RULE_ON, false, kDurationPulse, {}, 0, false, kDurationPulse},
	    {"forever", RULE_OFF, false, kDurationForever, {}, -1, false, kDurationForever},
	    {"timed", RULE_TOGGLE, false, kDurationTimed, {1, 2, 3}, 3723, false, kDurationTimed},
	    {"following keeps its kind", RULE_ON, true, kDurationPulse, {}, 0, true, kDurationPulse},
	    {"oscillate takes the length and never follows",
	     RULE_OSCILLATE,
	     true,
	     kDurationPulse,
	     {0, 0, 30},
	     30,
	     false,
	     kDurationTimed},
	    {"oscillate ignores a disabled forever",
	     RULE_OSCILLATE,
	     false,
	     kDurationForever,
	     {0, 5, 0},
	     300,
	     false,
	     kDurationTimed},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		RULE_FORM f = GoodForm();
		f.Action = row.action;
		f.Follow = row.follow;
		f.DurationType = row.durationType;
		f.Length = row.length;
		const RULE r = Stored(f);
		EXPECT_EQ(r.Action.Duration, row.duration);
		EXPECT_EQ(r.Action.Follow, row.storedFollow);
		EXPECT_EQ(r.Action.Action, row.action);
		const RULE_FORM back = FormOfRule(r, false);
		EXPECT_EQ(back.DurationType, row.reopenType);
		EXPECT_EQ(back.Length.Total(), row.duration > 0 ? row.duration : 0);
	}
}

// Rules refer to controls by ID: the form's position 1 on device 2 is stored as control ID 21.
TEST(RuleEditor, DeviceRuleStoresIdsLevelsAndGroup)
{
	RULE r = Stored(GoodForm());
	EXPECT_EQ(r.Condition.Dev.DeviceId, 1);
	EXPECT_EQ(r.Condition.Dev.CtrlId, 10);
	EXPECT_EQ(r.Condition.Level, 25);
	EXPECT_EQ(r.Condition.Hysteresis, 2);
	EXPECT_EQ(r.Action.Dev.DeviceId, 2);
	EXPECT_EQ(r.Action.Dev.CtrlId, 21);

	RULE_FORM group = GoodForm();
	group.ActionType = RULE_ACT_GROUP;
	group.ActionTarget = {};
	group.Group = "Lights";
	group.Action = RULE_SET_LEVEL;
	group.ActionLevel = 40;
	r = Stored(group);
	EXPECT_EQ(r.Action.Type, RULE_ACT_GROUP);
	EXPECT_EQ(r.Action.Group, "Lights");
	EXPECT_EQ(r.Action.Level, 40);

	// Empty level fields leave the stored levels as they were.
	RULE_FORM noHysteresis = GoodForm();
	// Hysteresis is optional even for a comparison. The 7 already in the rule stays, because an
	// empty field is skipped and not written as 0.
	noHysteresis.Hysteresis.reset();
	RULE start;
	start.Condition.Hysteresis = 7;
	EXPECT_EQ(Stored(noHysteresis, start).Condition.Hysteresis, 7);
}

// A rule that goes on with "or" does not act itself, and a continuation takes its result from the
// rule before it. StoreRuleForm therefore checks and writes one half and leaves the other half of
// the target rule untouched.
TEST(RuleEditor, ChainedAndContinuationRulesStoreOnlyTheirPart)
{
	RULE start;
	start.Action.Action = RULE_TOGGLE;
	start.Action.Group = "kept";
	RULE_FORM chained = GoodForm();
	chained.More = RULE_OR;
	chained.Action = RULE_ACT_NONE; // the action part is not looked at
	RULE r = Stored(chained, start);
	EXPECT_EQ(r.Condition.More, RULE_OR);
	EXPECT_EQ(r.Action.Action, RULE_TOGGLE);

	RULE_FORM cont = GoodForm();
	cont.Continuation = true;
	cont.ConditionTarget = {}; // the condition part is not looked at
	cont.Condition = RULE_NONE;
	start.Condition.Condition = RULE_LESS;
	r = Stored(cont, start);
	EXPECT_EQ(r.Condition.Condition, RULE_LESS);
	EXPECT_EQ(r.Action.Action, RULE_ON);
}

TEST(RuleEditor, ChecksStopAtTheFirstFailureAndStoreNothing)
{
	struct ROW {
		const char* name;
		void (*spoil)(RULE_FORM&);
		const char* message;
	};
	const ROW rows[] = {
	    {"no condition device", [](RULE_FORM& f) { f.ConditionTarget = {}; }, "You must enter a condition device"},
	    {"no condition control", [](RULE_FORM& f) { f.ConditionTarget.Ctrl = -1; },
	     "You must enter a condition control"},
	    {"condition control past the end", [](RULE_FORM& f) { f.ConditionTarget.Ctrl = 3; },
	     "Condition control is out of range"},
	    {"no condition word", [](RULE_FORM& f) { f.Condition = RULE_NONE; }, "You must enter a condition's condition"},
	    {"comparison without level", [](RULE_FORM& f) { f.Level.reset(); }, "You must set a condition level"},
	    {"no start time",
	     [](RULE_FORM& f) {
		     f.ConditionType = RULE_COND_TIME;
		     f.Start = {};
		     f.Finish = {1, 0, 0};
	     },
	     "You must enter a start time"},
	    {"no finish time",
	     [](RULE_FORM& f) {
		     f.ConditionType = RULE_COND_TIME;
		     // Hours alone count as an entered time: the start check passes and the finish check
		     // reports.
		     f.Start = {1, {}, {}};
		     f.Finish = {};
	     },
	     "You must enter a finish time"},
	    {"no action device", [](RULE_FORM& f) { f.ActionTarget = {}; }, "You must set an action device"},
	    {"no action control", [](RULE_FORM& f) { f.ActionTarget.Ctrl = -1; }, "You must set an action control"},
	    {"action control past the end", [](RULE_FORM& f) { f.ActionTarget.Ctrl = 5; },
	     "Action control is out of range"},
	    {"no action word", [](RULE_FORM& f) { f.Action = RULE_ACT_NONE; }, "You must set an actions's action"},
	    {"set level without level",
	     [](RULE_FORM& f) {
		     f.Action = RULE_SET_LEVEL;
		     f.ActionLevel.reset();
	     },
	     "You must set an action level"},
	    {"oscillate without length",
	     [](RULE_FORM& f) {
		     f.Action = RULE_OSCILLATE;
		     f.Length = {};
	     },
	     "You must enter a duration"},
	    {"timed without length",
	     [](RULE_FORM& f) {
		     // Follow has to be off here; with it ticked, a timed kind without a length is
		     // accepted, as the end of this test shows.
		     f.Follow = false;
		     f.DurationType = kDurationTimed;
	     },
	     "You must enter a duration"},
	    {"no group",
	     [](RULE_FORM& f) {
		     f.ActionType = RULE_ACT_GROUP;
		     f.Group.clear();
	     },
	     "You must enter an actions group"},
	    {"group without word",
	     [](RULE_FORM& f) {
		     f.ActionType = RULE_ACT_GROUP;
		     f.Group = "Lights";
		     f.Action = RULE_ACT_NONE;
	     },
	     "You must set an actions's action"},
	    {"condition checked before action",
	     [](RULE_FORM& f) {
		     f.Condition = RULE_NONE;
		     f.ActionTarget = {};
	     },
	     "You must enter a condition's condition"},
	    {"continuation checks its action",
	     [](RULE_FORM& f) {
		     f.Continuation = true;
		     f.ConditionTarget = {};
		     f.Action = RULE_ACT_NONE;
	     },
	     "You must set an actions's action"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		RULE_FORM f = GoodForm();
		row.spoil(f);
		RULE r;
		// Marks that a store would overwrite: the good form carries level 25 and device 1. A row
		// whose action fails proves that the condition half, which had already passed, was not
		// written either.
		r.Condition.Level = 99;
		r.Action.Group = "before";
		EXPECT_EQ(StoreRuleForm(f, r), row.message);
		// Nothing was stored, not even the parts checked before the failure.
		EXPECT_EQ(r.Condition.Level, 99);
		EXPECT_EQ(r.Condition.Dev.DeviceId, 0);
		EXPECT_EQ(r.Action.Group, "before");
	}

	// What a disabled part holds is not checked.
	RULE_FORM timedButFollowing = GoodForm();
	timedButFollowing.DurationType = kDurationTimed; // Follow ticked: no length needed
	RULE r;
	EXPECT_EQ(StoreRuleForm(timedButFollowing, r), "");
	RULE_FORM levelOff = GoodForm();
	levelOff.Condition = RULE_ACTIVE;
	levelOff.Level.reset();
	EXPECT_EQ(StoreRuleForm(levelOff, r), "");
}

// A rule stores the code and not the word, so two words may share a code. A relay offers Active
// and Close, both 1, and Inactive and Open, both 2. The class decides which words are listed, and
// a class of -1 lists none for a device condition.
TEST(RuleEditor, WordsFollowTheControlClass)
{
	struct ROW {
		const char* name;
		int type, ctrlClass;
		const char* words;
		bool levels;
	};
	const ROW rows[] = {
	    {"time", RULE_COND_TIME, -1, "9 Within,10 Outside,", false},
	    {"no control", RULE_COND_DEVICE, -1, "", false},
	    {"binary input", RULE_COND_DEVICE, 1, "1 Active,2 Inactive,", false},
	    {"output", RULE_COND_DEVICE, 3, "1 Active,2 Inactive,", false},
	    {"analog input", RULE_COND_DEVICE, 2,
	     "1 Active,2 Inactive,3 Equal,4 Greater,5 Less,6 Greater or equal,7 Less or equal,8 Not equal,", true},
	    {"relay", RULE_COND_DEVICE, 4, "1 Active,2 Inactive,1 Close,2 Open,", false},
	    {"temperature sensor", RULE_COND_DEVICE, 16,
	     "1 Active,2 Inactive,3 Equal,4 Greater,5 Less,6 Greater or equal,7 Less or equal,8 Not equal,1 Close,2 Open,",
	     true},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CONDITION_WORDS w = ConditionWords(row.type, row.ctrlClass);
		EXPECT_EQ(Words(w.words), row.words);
		EXPECT_EQ(w.levels, row.levels);
	}

	EXPECT_EQ(Words(DeviceActionWords(true).words), "1 On,2 Off,3 Toggle,4 Oscillate,5 Set level,");
	EXPECT_EQ(Words(DeviceActionWords(false).words), "");
	// The wording follows the class while the codes stay: 1 and 2 read Closed and Open for class 4
	// but On and Off for class 9. Class 5 can just be set to a level, and class 16 offers no
	// action.
	EXPECT_EQ(Words(GroupActionWords(4).words), "1 Closed,2 Open,3 Toggle,4 Oscillate,");
	EXPECT_EQ(Words(GroupActionWords(9).words), "1 On,2 Off,3 Toggle,4 Oscillate,");
	EXPECT_EQ(Words(GroupActionWords(5).words), "5 Set level,");
	EXPECT_EQ(GroupActionWords(5).level, true);
	EXPECT_EQ(Words(GroupActionWords(16).words), "");
	// -1 is also what FirstClassInGroup returns for a group it does not find. level then has no
	// value, which is not the same as false.
	EXPECT_FALSE(GroupActionWords(-1).level.has_value());
}

// On, Off and Toggle let the user choose Follow; the duration kind opens up once Follow is off,
// and the length once the kind is also timed. Oscillate asks for a length even with follow set and
// timed clear, and Set level asks for a level alone.
TEST(RuleEditor, ActionEnablesFollowTheAction)
{
	struct ROW {
		const char* name;
		int action;
		bool follow, timed;
		ACTION_ENABLES expected;
	};
	const ROW rows[] = {
	    {"on, following", RULE_ON, true, true, {true, false, false, false}},
	    {"off, timed", RULE_OFF, false, true, {true, true, true, false}},
	    {"toggle, pulse", RULE_TOGGLE, false, false, {true, true, false, false}},
	    {"oscillate", RULE_OSCILLATE, true, false, {false, false, true, false}},
	    {"set level", RULE_SET_LEVEL, false, true, {false, false, false, true}},
	    {"none", RULE_ACT_NONE, false, true, {false, false, false, false}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const ACTION_ENABLES e = ActionEnables(row.action, row.follow, row.timed);
		EXPECT_EQ(e.follow, row.expected.follow);
		EXPECT_EQ(e.durationType, row.expected.durationType);
		EXPECT_EQ(e.length, row.expected.length);
		EXPECT_EQ(e.level, row.expected.level);
	}
}

// A control with an empty group name adds no entry, and a name met again on a later device is not
// repeated. The class comes from the first member found: Pumps has class 4 on device A and 5 on
// device B, and 4 is the answer.
TEST(RuleEditor, GroupsAreDistinctInDeviceOrder)
{
	const std::vector<RULE_DEVICE_CHOICE> devices = {
	    {1, "A", {{1, "a1", 2, false, "Sensors"}, {2, "a2", 4, true, "Pumps"}, {3, "a3", 9, true, ""}}},
	    {2, "B", {{1, "b1", 9, true, "Lights"}, {2, "b2", 5, true, "Pumps"}}},
	};
	EXPECT_EQ(RuleGroups(devices), (std::vector<std::string>{"Sensors", "Pumps", "Lights"}));
	EXPECT_EQ(FirstClassInGroup(devices, "Pumps"), 4);
	EXPECT_EQ(FirstClassInGroup(devices, "Lights"), 9);
	EXPECT_EQ(FirstClassInGroup(devices, "pumps"), -1); // the group name matches exactly
	EXPECT_EQ(FirstClassInGroup(devices, ""), -1);
}

// Rules told apart by their condition level; `more` and `with` set per rule.
std::vector<RULE> Chain(std::initializer_list<std::tuple<int, int, bool>> rules)
{
	std::vector<RULE> out;
	for(const auto& [level, more, with] : rules) {
		RULE r;
		r.Condition.Level = level;
		r.Condition.More = more;
		r.Action.With = with;
		out.push_back(r);
	}
	return out;
}

std::string Shape(const std::vector<RULE>& rules)
{
	// Indexed by More, so it relies on RULE_DO, RULE_AND and RULE_OR being 0, 1 and 2.
	static const char* const kMore[] = {"do", "and", "or"};
	std::string out;
	for(const RULE& r : rules)
		out += std::to_string(int(r.Condition.Level)) + kMore[r.Condition.More] + (r.Action.With ? "+with" : "") + " ";
	return out;
}

// A chain must end in a do rule, and a rule with With set needs a continuation after it. When an
// edit newly makes such a link, StoreRuleEdit inserts a copy of the edited rule that ends it, with
// More as do and With cleared. When an edit clears With, the continuations go, up to and including
// the first one without With: of rules 1 to 4 with With on 1 and 2, rules 2 and 3 are removed.
TEST(RuleChain, EditsKeepTheChainsWhole)
{
	struct ROW {
		const char* name;
		std::vector<RULE> rules;
		// An index outside the list, such as -1, or 7 with no rules, appends the rule; storedAt is
		// the position it really got.
		int index;
		int level, more;
		bool with;
		const char* shape;
		int storedAt;
	};
	const ROW rows[] = {
	    {"do becomes or: a do copy follows", Chain({{1, RULE_DO, false}, {2, RULE_DO, false}}), 0, 1, RULE_OR, false,
	     "1or 1do 2do ", 0},
	    {"do becomes and on the last rule", Chain({{1, RULE_DO, false}}), 0, 1, RULE_AND, false, "1and 1do ", 0},
	    {"a new or rule is appended with its do copy", Chain({{1, RULE_DO, false}}), -1, 5, RULE_OR, false,
	     "1do 5or 5do ", 1},
	    {"and becomes or: nothing added", Chain({{1, RULE_AND, false}, {2, RULE_DO, false}}), 0, 1, RULE_OR, false,
	     "1or 2do ", 0},
	    {"with on: a copy without with follows", Chain({{1, RULE_DO, false}, {2, RULE_DO, false}}), 0, 1, RULE_DO, true,
	     "1do+with 1do 2do ", 0},
	    {"a new rule with with", Chain({}), 7, 3, RULE_DO, true, "3do+with 3do ", 0},
	    {"with off removes one continuation", Chain({{1, RULE_DO, true}, {2, RULE_DO, false}, {3, RULE_DO, false}}), 0,
	     1, RULE_DO, false, "1do 3do ", 0},
	    {"with off removes two continuations",
	     Chain({{1, RULE_DO, true}, {2, RULE_DO, true}, {3, RULE_DO, false}, {4, RULE_DO, false}}), 0, 1, RULE_DO,
	     false, "1do 4do ", 0},
	    {"with off on the last rule", Chain({{1, RULE_DO, true}}), 0, 1, RULE_DO, false, "1do ", 0},
	    {"a plain change", Chain({{1, RULE_DO, false}, {2, RULE_DO, false}}), 1, 9, RULE_DO, false, "1do 9do ", 1},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<RULE> rules = row.rules;
		RULE edited;
		edited.Condition.Level = row.level;
		edited.Condition.More = row.more;
		edited.Action.With = row.with;
		EXPECT_EQ(StoreRuleEdit(rules, row.index, edited), row.storedAt);
		EXPECT_EQ(Shape(rules), row.shape);
	}
}

// Applied and EndTime of the slot in the list win over those in the edited copy, so storing an
// edit does not make a running action lose its end. The inserted copy has started nothing, so it
// gets Applied false and EndTime -1.
TEST(RuleChain, AnEditedRuleKeepsItsRuntimeStateAndCopiesStartFresh)
{
	std::vector<RULE> rules = Chain({{1, RULE_DO, false}});
	rules[0].Action.Applied = true;
	rules[0].Action.EndTime = 1234;
	RULE edited = rules[0];
	edited.Action.Applied = false; // a copy taken before an evaluation changed the slot
	edited.Action.EndTime = -1;
	edited.Action.With = true;
	StoreRuleEdit(rules, 0, edited);
	// ASSERT, because rules[1] is read below and would be out of range without the inserted copy.
	ASSERT_EQ(rules.size(), 2u);
	EXPECT_TRUE(rules[0].Action.Applied);
	EXPECT_EQ(rules[0].Action.EndTime, 1234);
	EXPECT_FALSE(rules[1].Action.Applied);
	EXPECT_EQ(rules[1].Action.EndTime, -1);
}

} // namespace
