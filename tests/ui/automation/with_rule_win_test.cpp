/*
 * Drives the rule window through its named child widgets, as a user would, and compares the RULE
 * it yields with expected values. The tests share one fixed device list and small helpers that
 * pick a list entry by its text, write or read three clock fields with a common prefix, and press
 * OK. Lists depend on one another, so a test picks the type or device first, then the control,
 * then the condition or action. The last test takes the failing path, with scripted answers to the
 * prompts.
 */
#include "ui/automation/with_rule_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "tests/support/next_dialog.h"
#include "ui/automation/clock_field.h"
#include "ui/automation/switch_field.h"
#include "ui/common/number_field.h"
#include "ui/common/prompt.h"

namespace {

// Device 5 "Sensor" (an analog input and a binary input), device 7 "Pump house" (a relay
// and a level output in group "Pumps", a light in "Lights"), device 9 "Probe" with no output.
std::vector<RULE_DEVICE_CHOICE> Devices()
{
	// The fourth value of a control marks an output and the last is its group, empty for none.
	// Control ID 1 occurs under both device 5 and device 9, so a control is identified only
	// together with its device.
	return {
	    {5, "Sensor", {{1, "Temp", 2, false, ""}, {2, "Door", 1, false, ""}}},
	    {7,
	     "Pump house",
	     {{3, "Relay", 4, true, "Pumps"}, {4, "Valve", 5, true, "Pumps"}, {6, "Lamp", 9, true, "Lights"}}},
	    {9, "Probe", {{1, "<b>Level</b>", 16, false, ""}}},
	};
}

// A text that is not in the list gives index -1, which clears the selection and fails the
// assertion. ASSERT_GE leaves only this helper, so the calling test still runs on.
void Choose(QWidget& dialog, const char* name, const QString& text)
{
	QComboBox* list = Control<QComboBox>(dialog, name);
	list->setCurrentIndex(list->findText(text));
	ASSERT_GE(list->currentIndex(), 0) << name << " has no " << text.toStdString();
}

// An empty optional leaves that unit blank instead of writing 0.
void SetClock(QWidget& dialog, const char* prefix, std::optional<int> h, std::optional<int> m, std::optional<int> s)
{
	const QString p(prefix);
	Control<CLOCK_FIELD>(dialog, (p + "Hours").toUtf8())->SetValue(h);
	Control<CLOCK_FIELD>(dialog, (p + "Minutes").toUtf8())->SetValue(m);
	Control<CLOCK_FIELD>(dialog, (p + "Seconds").toUtf8())->SetValue(s);
}

// Numbers are not padded and a blank unit reads as "-", so 22 hours with zero minutes and seconds
// gives "22:0:0".
QString ClockText(QWidget& dialog, const char* prefix)
{
	QStringList parts;
	for(const char* unit : {"Hours", "Minutes", "Seconds"}) {
		const std::optional<int> v = Control<CLOCK_FIELD>(dialog, (QString(prefix) + unit).toUtf8())->Value();
		parts << (v ? QString::number(*v) : QString("-"));
	}
	return parts.join(":");
}

// Returns the stored rule even if OK was refused; the result is then the rule from before the
// click, and the failed expectation tells the two cases apart.
RULE Enter(WithRuleWin& dialog)
{
	Control<QPushButton>(dialog, "ok")->click();
	EXPECT_EQ(dialog.result(), QDialog::Accepted);
	return dialog.Result();
}

TEST(WithRuleWin, TimeRuleMadeInTheWindowReopensAsEntered)
{
	WithRuleWin dialog(RULE{}, false, Devices());
	EXPECT_EQ(dialog.objectName(), "RuleWin");
	EXPECT_EQ(dialog.windowTitle(), "Rule Settings");
	for(const char* name :
	    {"ConditionDevice", "ConditionControl", "Condition", "ActionDevice", "ActionControl", "Action", "ActionGroup"})
		EXPECT_EQ(Control<QComboBox>(dialog, name)->currentIndex(), -1) << name << ": nothing chosen for a new rule";
	// The type comes first because it decides which words the Condition list holds and which
	// fields are shown.
	Choose(dialog, "ConditionType", "Time");
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "Condition")).join(","), "Within,Outside");
	// The dialog is never shown, so isVisible() would be false for every child; isVisibleTo()
	// tells whether the child would appear along with the dialog.
	EXPECT_FALSE(Control<QComboBox>(dialog, "ConditionDevice")->isVisibleTo(&dialog));
	EXPECT_TRUE(Control<CLOCK_FIELD>(dialog, "StartHours")->isVisibleTo(&dialog));
	Choose(dialog, "Condition", "Within");
	SetClock(dialog, "Start", 22, 0, 0);
	SetClock(dialog, "Finish", 2, {}, {});
	Control<QCheckBox>(dialog, "Mon")->setChecked(true);
	Control<QCheckBox>(dialog, "Wed")->setChecked(true);
	Choose(dialog, "ActionType", "Group");
	Choose(dialog, "ActionGroup", "Pumps");
	// "Pumps" holds a relay and a level output, yet the group is not offered "Set level", which
	// the Valve alone does have.
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "Action")).join(","), "Closed,Open,Toggle,Oscillate");
	Choose(dialog, "Action", "Oscillate");
	// Oscillate cannot follow the condition and opens the length fields at once, without "Timed"
	// having to be clicked first.
	EXPECT_FALSE(Control<QCheckBox>(dialog, "Follow")->isEnabled());
	EXPECT_TRUE(Control<CLOCK_FIELD>(dialog, "LengthMinutes")->isEnabled());
	SetClock(dialog, "Length", 0, 1, 30);
	const RULE r = Enter(dialog);
	EXPECT_EQ(r.Condition.Type, RULE_COND_TIME);
	// 22:00:00 is 22 * 3600 = 79200 s. The finish at 2:00 lies before the start, so the span
	// crosses midnight: 2 + 24 - 22 = 4 hours, or 14400 s. The two ticked days give the bits 1 and
	// 4, together 5. The length 0:1:30 is 90 s.
	EXPECT_EQ(r.Condition.StartTime, 79200);
	EXPECT_EQ(r.Condition.Duration, 14400);
	EXPECT_EQ(r.Condition.Days, 5);
	EXPECT_EQ(r.Condition.Condition, RULE_WITHIN);
	EXPECT_EQ(r.Action.Type, RULE_ACT_GROUP);
	EXPECT_EQ(r.Action.Group, "Pumps");
	EXPECT_EQ(r.Action.Action, RULE_OSCILLATE);
	EXPECT_EQ(r.Action.Duration, 90);
	EXPECT_FALSE(r.Action.Follow);

	// The finish has to be worked back from start and duration: 79200 + 14400 = 93600, less a day
	// of 86400 leaves 7200 s, or 2:0:0. The units left blank on entry therefore come back as 0.
	WithRuleWin again(r, false, Devices());
	EXPECT_EQ(ClockText(again, "Start"), "22:0:0");
	EXPECT_EQ(ClockText(again, "Finish"), "2:0:0");
	QStringList ticked;
	for(const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
		if(Control<QCheckBox>(again, day)->isChecked())
			ticked << day;
	EXPECT_EQ(ticked.join(","), "Mon,Wed");
	EXPECT_EQ(Control<QComboBox>(again, "Action")->currentText(), "Oscillate");
	EXPECT_EQ(Control<SWITCH_FIELD>(again, "DurationType")->Value(), kDurationTimed);
	EXPECT_EQ(ClockText(again, "Length"), "0:1:30");
}

TEST(WithRuleWin, DeviceRuleOffersTheWordsOfTheChosenControls)
{
	RULE rule;
	rule.Condition.Dev.DeviceId = 7;
	rule.Condition.Dev.CtrlId = 3;
	rule.Condition.Condition = RULE_INACTIVE;
	rule.Action.Dev.DeviceId = 7;
	rule.Action.Dev.CtrlId = 4;
	rule.Action.Action = RULE_SET_LEVEL;
	rule.Action.Level = 30;
	WithRuleWin dialog(rule, false, Devices());
	QComboBox* condition = Control<QComboBox>(dialog, "Condition");
	EXPECT_EQ(Control<QComboBox>(dialog, "ConditionDevice")->currentText(), "Pump house");
	EXPECT_EQ(Control<QComboBox>(dialog, "ConditionControl")->currentText(), "Relay");
	// A relay has no level to compare, so the list lacks Equal, Greater and the like, and the
	// level field stays disabled.
	EXPECT_EQ(Items(condition).join(","), "Active,Inactive,Close,Open");
	EXPECT_EQ(condition->currentText(), "Inactive");
	EXPECT_FALSE(Control<NUMBER_FIELD>(dialog, "ConditionLevel")->isEnabled());
	// Only devices with an output, and only their outputs.
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "ActionDevice")).join(","), "Pump house");
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "ActionControl")).join(","), "Relay,Valve,Lamp");
	EXPECT_EQ(Control<QComboBox>(dialog, "ActionControl")->currentText(), "Valve");
	EXPECT_EQ(Control<QComboBox>(dialog, "Action")->currentText(), "Set level");
	EXPECT_TRUE(Control<NUMBER_FIELD>(dialog, "ActionLevel")->isEnabled());
	// Each group is listed once although two controls are in "Pumps", and the empty group names of
	// the inputs are left out.
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "ActionGroup")).join(","), "Pumps,Lights");

	// A device name from the device is shown as it is, not as markup.
	Choose(dialog, "ConditionDevice", "Probe");
	EXPECT_EQ(Items(Control<QComboBox>(dialog, "ConditionControl")).join(","), "<b>Level</b>");
	Choose(dialog, "ConditionDevice", "Sensor");
	// A new device drops the control chosen before, and without a control there are no condition
	// words to offer.
	EXPECT_EQ(Items(condition).join(","), "");
	Choose(dialog, "ConditionControl", "Temp");
	EXPECT_EQ(Items(condition).join(","),
	          "Active,Inactive,Equal,Greater,Less,Greater or equal,Less or equal,Not equal");
	Choose(dialog, "Condition", "Greater");
	EXPECT_TRUE(Control<NUMBER_FIELD>(dialog, "ConditionLevel")->isEnabled());
	Control<NUMBER_FIELD>(dialog, "ConditionLevel")->SetValue(25);
	Control<NUMBER_FIELD>(dialog, "Hysteresis")->SetValue(1.5);
	const RULE r = Enter(dialog);
	EXPECT_EQ(r.Condition.Dev.DeviceId, 5);
	EXPECT_EQ(r.Condition.Dev.CtrlId, 1);
	EXPECT_EQ(r.Condition.Condition, RULE_GREATER);
	EXPECT_EQ(r.Condition.Level, 25);
	EXPECT_EQ(r.Condition.Hysteresis, 1.5);
	// The changes on the condition side must leave the action as it was opened.
	EXPECT_EQ(r.Action.Dev.CtrlId, 4);
	EXPECT_EQ(r.Action.Level, 30);
}

TEST(WithRuleWin, ChainAndContinuationShowTheirParts)
{
	WithRuleWin dialog(RULE{}, false, Devices());
	SWITCH_FIELD* more = Control<SWITCH_FIELD>(dialog, "ConditionMore");
	EXPECT_EQ(more->Value(), RULE_DO);
	EXPECT_TRUE(Control<QGroupBox>(dialog, "ActionGrp")->isVisibleTo(&dialog));
	// With "or" another condition is to follow, so this rule shows no action part. Form() reads
	// the widgets as they stand, without OK having been pressed.
	more->findChild<QAbstractButton*>("or")->click();
	EXPECT_FALSE(Control<QGroupBox>(dialog, "ActionGrp")->isVisibleTo(&dialog));
	EXPECT_EQ(dialog.Form().More, RULE_OR);

	RULE cont;
	cont.Condition.Condition = RULE_LESS;
	cont.Action.Dev.DeviceId = 7;
	cont.Action.Dev.CtrlId = 6;
	// The second argument marks a continuation, which shows only the action part. OK is accepted
	// although no condition device was given, and the hidden condition passes through unchanged.
	WithRuleWin continuation(cont, true, Devices());
	EXPECT_FALSE(Control<QGroupBox>(continuation, "ConditionGrp")->isVisibleTo(&continuation));
	EXPECT_TRUE(Control<QGroupBox>(continuation, "ActionGrp")->isVisibleTo(&continuation));
	Choose(continuation, "Action", "On");
	const RULE r = Enter(continuation);
	EXPECT_EQ(r.Condition.Condition, RULE_LESS) << "the condition part is not stored";
	EXPECT_EQ(r.Action.Action, RULE_ON);
	EXPECT_EQ(r.Action.Dev.CtrlId, 6);
}

TEST(WithRuleWin, ActionEnablesFollowTheChosenAction)
{
	RULE rule;
	rule.Action.Dev.DeviceId = 7;
	rule.Action.Dev.CtrlId = 6;
	WithRuleWin dialog(rule, false, Devices());
	QCheckBox* follow = Control<QCheckBox>(dialog, "Follow");
	SWITCH_FIELD* kind = Control<SWITCH_FIELD>(dialog, "DurationType");
	CLOCK_FIELD* length = Control<CLOCK_FIELD>(dialog, "LengthSeconds");
	EXPECT_FALSE(follow->isEnabled()) << "no action chosen";
	// The fields open in steps: while Follow is ticked the duration kind is locked, unticking it
	// frees the kind, and only "Timed" then frees the length. Toggle takes no level, so that field
	// stays disabled throughout.
	Choose(dialog, "Action", "Toggle");
	EXPECT_TRUE(follow->isChecked());
	EXPECT_TRUE(follow->isEnabled());
	EXPECT_FALSE(kind->isEnabled());
	follow->setChecked(false);
	EXPECT_TRUE(kind->isEnabled());
	EXPECT_FALSE(length->isEnabled());
	kind->findChild<QAbstractButton*>("Timed")->click();
	EXPECT_TRUE(length->isEnabled());
	EXPECT_FALSE(Control<NUMBER_FIELD>(dialog, "ActionLevel")->isEnabled());
}

TEST(WithRuleWin, AFailedCheckKeepsTheWindowOpenAndStoresNothing)
{
	RULE rule;
	// The level 3 serves as a marker: it differs from the 4 entered later, so a partly stored form
	// would show up in Result().
	rule.Condition.Level = 3;
	WithRuleWin dialog(rule, false, Devices());
	Choose(dialog, "ConditionDevice", "Sensor");
	Choose(dialog, "ConditionControl", "Temp");
	Choose(dialog, "Condition", "Equal");
	Control<NUMBER_FIELD>(dialog, "ConditionLevel")->SetValue(std::nullopt);
	// The prompt history outlives a single dialog, so it is cleared here to make the counts below
	// start from zero, and again at the end for later tests.
	ClearPromptHistory();
	// One answer for each of the two OK clicks below.
	ScriptPromptAnswers({QMessageBox::Close, QMessageBox::Close});
	Control<QPushButton>(dialog, "ok")->click();
	// A fatal assertion, because reading entry 0 of an empty history would be out of bounds.
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
	EXPECT_EQ(PromptHistory()[0].text, "You must set a condition level");
	EXPECT_NE(dialog.result(), QDialog::Accepted);
	EXPECT_EQ(dialog.Result().Condition.Level, 3);
	EXPECT_EQ(dialog.Result().Condition.Condition, RULE_NONE);

	// With the level given, the condition passes and the check stops at the missing action device
	// instead. Result() must still hold 3, as a valid condition part is not stored on its own.
	Control<NUMBER_FIELD>(dialog, "ConditionLevel")->SetValue(4);
	Control<QPushButton>(dialog, "ok")->click();
	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(PromptHistory()[1].text, "You must set an action device");
	EXPECT_EQ(dialog.Result().Condition.Level, 3);
	ClearPromptHistory();
}

} // namespace
