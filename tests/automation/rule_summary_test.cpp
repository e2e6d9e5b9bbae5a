// The rows of the rules list, and the program text between the configuration and the
// program window's editor.

#include <gtest/gtest.h>

#include "automation/basic_text.h"
#include "automation/rule_summary.h"

namespace {

// Device 1 "Boiler" with control 2 "Temp"; device 3 "Hall" has no named controls.
std::string Names(const DEV_CTRL_ID& ref, std::string& ctrl)
{
	// Emptied first, because the caller's string may still hold an earlier name. A control the
	// device does not have then leaves it empty while the device name is still returned.
	ctrl.clear();
	if(ref.DeviceId == 1) {
		if(ref.CtrlId == 2)
			ctrl = "Temp";
		return "Boiler";
	}
	return ref.DeviceId == 3 ? "Hall" : "";
}

RULE TimeRule(int start, int duration, int days, int code)
{
	RULE r;
	r.Condition.Type = RULE_COND_TIME;
	r.Condition.StartTime = start;
	r.Condition.Duration = duration;
	r.Condition.Days = days;
	r.Condition.Condition = code;
	r.Action.Type = RULE_ACT_GROUP;
	r.Action.Group = "Lights";
	r.Action.Action = RULE_ON;
	return r;
}

// The action goes to control 9 of device 3, for which Names gives no control name, so the rows
// show plain Hall.
RULE DeviceRule(int code, double level, int more = RULE_DO)
{
	RULE r;
	r.Condition.Dev.DeviceId = 1;
	r.Condition.Dev.CtrlId = 2;
	r.Condition.Condition = code;
	r.Condition.Level = level;
	r.Condition.More = more;
	r.Action.Dev.DeviceId = 3;
	r.Action.Dev.CtrlId = 9;
	r.Action.Action = RULE_SET_LEVEL;
	r.Action.Level = 12.5;
	return r;
}

std::string Row(const RULE_ROW& r)
{
	return r.Condition + "|" + r.When + "|" + r.More + "|" + r.Action + "|" + r.Does + "|" + r.With;
}

TEST(RuleSummary, OneRuleRows)
{
	struct ROW {
		const char* name;
		RULE rule;
		const char* row;
	};
	RULE with = DeviceRule(RULE_ACTIVE, 0);
	with.Action.With = true;
	with.Action.Action = RULE_OSCILLATE;
	// Times print without leading zeros, so 79200 is 22:0:0, and a full day reads 24:0:0. With
	// Days 0 no day names appear, which leaves two spaces before "for".
	const ROW rows[] = {
	    {"within 22:00 for 4 hours on Monday and Friday", TimeRule(79200, 14400, 1 | 16, RULE_WITHIN),
	     "22:0:0 MonFri for 4:0:0| Within|do|Lights|On|"},
	    {"outside, every day, a whole day", TimeRule(3723, 86400, 0, RULE_OUTSIDE),
	     "1:2:3  for 24:0:0| Outside|do|Lights|On|"},
	    {"greater 25", DeviceRule(RULE_GREATER, 25), "Boiler - Temp|> 25|do|Hall|Set level 12.5|"},
	    {"not equal with a fraction", DeviceRule(RULE_NOT_EQUAL, -1.5),
	     "Boiler - Temp|not = -1.5|do|Hall|Set level 12.5|"},
	    {"inactive has no level", DeviceRule(RULE_INACTIVE, 25), "Boiler - Temp|Inactive|do|Hall|Set level 12.5|"},
	    {"or shows no action", DeviceRule(RULE_LESS_EQUAL, 3, RULE_OR), "Boiler - Temp|<= 3|or...|||"},
	    {"with", with, "Boiler - Temp|Active|do|Hall|Oscillate|with..."},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		// Both flags describe what the rules before this one left behind, so a rule shown alone
		// starts with both clear.
		bool chainOpen = false, continuation = false;
		EXPECT_EQ(Row(RuleSummary(row.rule, chainOpen, continuation, Names)), row.row);
	}
}

// The first rule's "or" leaves a chain open for the second, whose With turns the third into a
// continuation; the third passes that on with its own With, and the fourth ends it. Days 64 in the
// fifth is bit 6, Sunday.
TEST(RuleSummary, FlagsCarryFromRowToRow)
{
	RULE first = DeviceRule(RULE_GREATER, 25, RULE_OR);
	RULE second = DeviceRule(RULE_EQUAL, 1);
	second.Action.With = true;
	RULE third = TimeRule(0, 60, 0, RULE_WITHIN);
	third.Action.With = true;
	RULE fourth = DeviceRule(RULE_LESS, 2);
	RULE fifth = TimeRule(60, 60, 64, RULE_WITHIN);
	const std::vector<RULE> rules = {first, second, third, fourth, fifth};
	const std::vector<RULE_ROW> rows = RuleRows(rules, Names);
	ASSERT_EQ(rows.size(), 5u);
	EXPECT_EQ(Row(rows[0]), "Boiler - Temp|> 25|or...|||");
	EXPECT_EQ(Row(rows[1]), "Boiler - Temp|= 1|do|Hall|Set level 12.5|with...");
	// Continuations show only their action, and a continuation with "with" continues on.
	EXPECT_EQ(Row(rows[2]), "|||Lights|On|with...");
	EXPECT_EQ(Row(rows[3]), "|||Hall|Set level 12.5|");
	EXPECT_EQ(Row(rows[4]), "0:1:0 Sun for 0:1:0| Within|do|Lights|On|");

	for(int i = 0; i < 5; i++)
		EXPECT_EQ(IsContinuation(rules, i), i == 2 || i == 3) << i;

	// A row refreshed alone gets the flags the rule before it gives.
	bool chainOpen = true, continuation = true;
	RuleRowFlags(rules, 1, chainOpen, continuation);
	EXPECT_TRUE(chainOpen);
	EXPECT_FALSE(continuation);
	RuleRowFlags(rules, 3, chainOpen, continuation);
	EXPECT_FALSE(chainOpen);
	EXPECT_TRUE(continuation);
	EXPECT_EQ(Row(RuleSummary(rules[3], chainOpen, continuation, Names)), Row(rows[3]));
}

// An unknown device gives an empty column and not its ID, while an unknown control leaves the
// device name standing without the dash.
TEST(RuleSummary, MissingDeviceShowsNoName)
{
	RULE r = DeviceRule(RULE_ACTIVE, 0);
	r.Condition.Dev.DeviceId = 42;
	r.Action.Dev.DeviceId = 1;
	r.Action.Dev.CtrlId = 7; // a control the device does not have
	bool chainOpen = false, continuation = false;
	EXPECT_EQ(Row(RuleSummary(r, chainOpen, continuation, Names)), "|Active|do|Boiler|Set level 12.5|");
}

// CR LF, a lone CR and a lone LF each become one LF in the editor, and LF followed by CR counts as
// two line ends. Bytes that are not UTF-8 pass unchanged.
TEST(BasicText, EditorShowsLineFeedsAndUnchangedTextStaysByteForByte)
{
	struct ROW {
		const char* name;
		std::string stored;
		std::string shown;
	};
	const ROW rows[] = {
	    {"line feeds", "10 PRINT 1\nGOTO 10\n", "10 PRINT 1\nGOTO 10\n"},
	    {"CR LF", "a = 1\r\nb = 2\r\n", "a = 1\nb = 2\n"},
	    {"lone CR and mixed", "a\rb\r\nc\n\r", "a\nb\nc\n\n"},
	    {"not UTF-8", std::string("s = \"\xff\xfe\"\r\n"), std::string("s = \"\xff\xfe\"\n")},
	    {"empty", "", ""},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(BasicEditorText(row.stored), row.shown);
		// No value means that nothing has to be stored. Mixed line ends could not be rebuilt from
		// the editor's LF form, so returning a text here would change a program the user never
		// edited.
		EXPECT_FALSE(BasicTextFromEditor(row.stored, row.shown, row.shown).has_value());
	}
}

TEST(BasicText, ChangedTextKeepsTheStoredLineEnds)
{
	EXPECT_EQ(BasicTextFromEditor("a = 1\r\n", "a = 1\n", "a = 2\nb = 3\n"), "a = 2\r\nb = 3\r\n");
	EXPECT_EQ(BasicTextFromEditor("a = 1\n", "a = 1\n", "a = 2\n"), "a = 2\n");
	EXPECT_EQ(BasicTextFromEditor("", "", "x = 1"), "x = 1");
	// Clearing the program is a real change: the result holds an empty string, which differs from
	// no value.
	EXPECT_EQ(BasicTextFromEditor("x = 1", "x = 1", ""), "");
}

} // namespace

namespace {

// The separating & characters become line breaks, but the & inside the quoted piece is kept. A
// message without separators comes back as it is.
TEST(BasicText, CompileErrorsReadLineByLine)
{
	EXPECT_EQ(BasicErrorText("SYNTAX ERROR parsing file on line 4 at 9&Invalid statement&\"a & b\""),
	          "SYNTAX ERROR parsing file on line 4 at 9\nInvalid statement\n\"a & b\"");
	EXPECT_EQ(BasicErrorText("Missing label 20 called from line 3"), "Missing label 20 called from line 3");
}

} // namespace
