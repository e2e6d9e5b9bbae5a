// The control settings dialog driven through its named controls: what it shows of the
// record and the device's resources, what choosing a node or a type does, when Enter is
// refused or disabled, and the record it hands back.

#include "base/json_tree.h"
#include "ui/devices/with_control_device_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "tests/support/next_dialog.h"
#include "ui/common/number_field.h"
#include "ui/common/prompt.h"

namespace {

// A device with an observable temperature resource, a lamp that is not offered (another
// resource is observable) and an observable switch.
CTRL_SETTINGS_CONTEXT Context()
{
	CTRL_SETTINGS_CONTEXT c;
	// The markup here and in the sensor's description must come through letter for letter, so the
	// tests compare it as plain text.
	c.Title = "Porch <b>2</b> [10.0.0.5]";
	// An entry gives the stored path, the path it is displayed as, a description and whether it is
	// observable. Only the first has two different paths, so it is the one that shows whether the
	// dialog turns a displayed node back into its stored form.
	c.Resources = {
	    {"/3303/0/5700", "/temperature sensor/0/sensor value", "<i>sensor</i>", true},
	    {"/lamp", "/lamp", "actuator", false},
	    {"/sw", "/sw", "switch", true},
	};
	return c;
}

} // namespace

TEST(WithControlDeviceWin, ShowsTheRecordInItsFields)
{
	CTRL_CFG cfg;
	cfg.Name = "Heater";
	cfg.Node = "/3303/0/5700";
	cfg.Discription = "hall";
	cfg.Type = 16;
	// The bare symbol is shown as it is, although the list's own entry for it reads "Cel (degrees
	// Celsius)".
	cfg.Units = "Cel";
	// One second over two hours is shown as "4 hour", entry 16, which stands for 14400 seconds.
	// The record must still come back with 7201, because showing a period is not choosing it.
	cfg.UpdatePeriod = 7201;
	cfg.UpperLevel = 22.5;
	cfg.LowerLevel = -3;
	cfg.Hysteresis = 0.5;
	cfg.Inverse = true;
	cfg.ReportAlarm = false;
	cfg.StoreData = true;
	cfg.Class = "heating";
	cfg.ObjId = "2";
	cfg.ObjTypeId = 3303;
	// A QSpinBox clamps a value to its range, and the default range starts at 0. The negative id
	// survives only if the dialog widens that range.
	cfg.ResTypeId = -5700;
	CTRL_SETTINGS_CONTEXT context = Context();
	// The record holds the stored path, while the context carries the displayed one that the Node
	// field opens with.
	context.NodeShown = "/temperature sensor/0/sensor value";
	WithControlDeviceWin d(cfg, context);
	EXPECT_EQ(d.objectName(), "ControlDeviceWin");
	EXPECT_EQ(d.windowTitle(), "Porch <b>2</b> [10.0.0.5]");
	QComboBox* node = Control<QComboBox>(d, "Node");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(Items(node), (QStringList{"/temperature sensor/0/sensor value", "/sw"}));
	EXPECT_EQ(node->currentText(), "/temperature sensor/0/sensor value");
	EXPECT_EQ(Control<QLineEdit>(d, "Name")->text(), "Heater");
	EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), "hall") << "opening runs no node action";
	QComboBox* type = Control<QComboBox>(d, "Type");
	EXPECT_EQ(type->count(), kCtrlClassCount);
	EXPECT_EQ(type->itemText(4), "Relay");
	EXPECT_EQ(type->currentText(), "Temperature sensor");
	QComboBox* units = Control<QComboBox>(d, "Units");
	EXPECT_EQ(units->count(), 58);
	EXPECT_EQ(units->itemText(23), "Cel (degrees Celsius)");
	EXPECT_EQ(units->currentText(), "Cel");
	EXPECT_EQ(Control<QComboBox>(d, "UpdatePeriod")->currentText(), "4 hour");
	EXPECT_EQ(d.OpeningPeriodIndex(), 16);
	// 22.5, -3 and 0.5 are exact in binary, so the levels can be compared without a tolerance.
	EXPECT_EQ(Control<NUMBER_FIELD>(d, "UpperLevel")->Value(), 22.5);
	EXPECT_EQ(Control<NUMBER_FIELD>(d, "LowerLevel")->Value(), -3);
	EXPECT_EQ(Control<NUMBER_FIELD>(d, "Hysteresis")->Value(), 0.5);
	for(const char* level : {"UpperLevel", "LowerLevel", "Hysteresis"}) {
		EXPECT_TRUE(Control<NUMBER_FIELD>(d, level)->isEnabled()) << level;
	}
	EXPECT_EQ(Control<QSpinBox>(d, "ResTypeId")->value(), -5700);
	EXPECT_EQ(Control<QPushButton>(d, "ok")->text(), "Enter");
	EXPECT_EQ(Control<QPushButton>(d, "Help")->text(), "Help..");

	// Enter untouched hands back the record as it was, the node in its stored form.
	CTRL_SETTINGS_RESULT result = d.Result();
	// Comparing the two records as JSON also covers fields not looked at above, such as ObjId and
	// Class, and it fails if the displayed node path or the 14400 seconds of the shown period
	// leaks into the record.
	EXPECT_EQ(StoreAsJson(result.Cfg), StoreAsJson(cfg));
	EXPECT_EQ(result.PeriodIndex, 16);
	// This flag lets the caller tell a period the user picked from one the list merely shows for
	// the stored seconds.
	EXPECT_FALSE(result.PeriodChosen);
}

// The three numbers lie just below the range, just past its end and far beyond it. The stored
// number is not kept: a record with type 1000 comes back with -1.
TEST(WithControlDeviceWin, ATypeOutsideTheClassesShowsNoneChosen)
{
	for(int stored : {-1, kCtrlClassCount, 1000}) {
		CTRL_CFG cfg;
		cfg.Type = stored;
		WithControlDeviceWin d(cfg, Context());
		EXPECT_EQ(Control<QComboBox>(d, "Type")->currentIndex(), -1) << stored;
		EXPECT_EQ(d.Result().Cfg.Type, -1) << stored;
	}
}

// A pick fills the description if it is empty or is the text of some resource, and fills the name
// if that is empty. When the user's own description stays, an empty name stays empty too, as the
// last row shows.
TEST(WithControlDeviceWin, ChoosingANodeFillsDescriptionAndName)
{
	struct ROW {
		const char* what;
		const char* name;
		const char* description;
		int pick; // entry of the Node list
		const char* nameAfter;
		const char* descriptionAfter;
		const char* node; // the node handed back
	};
	// The number in "Resource #3" counts the device's resources, not the entries of the Node list:
	// the lamp is not offered, so "/sw" is entry 1 of the list but third among the resources. In
	// the fourth row "actuator" is the lamp's text, so it counts as filled in and is replaced.
	const ROW rows[] = {
	    {"a new control", "", "", 1, "Resource #3", "switch", "/sw"},
	    {"in the IPSO naming", "", "", 0, "Resource #1", "<i>sensor</i>", "/3303/0/5700"},
	    {"a name of the user's stays", "Lamp", "", 1, "Lamp", "switch", "/sw"},
	    {"a resource's text follows the node", "", "actuator", 0, "Resource #1", "<i>sensor</i>", "/3303/0/5700"},
	    {"the user's own description stays", "", "my switch", 1, "", "my switch", "/sw"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		CTRL_CFG cfg;
		cfg.Name = row.name;
		cfg.Discription = row.description;
		WithControlDeviceWin d(cfg, Context());
		Control<QComboBox>(d, "Node")->setCurrentIndex(row.pick);
		EXPECT_EQ(Control<QLineEdit>(d, "Name")->text(), row.nameAfter);
		EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), row.descriptionAfter);
		EXPECT_EQ(d.Result().Cfg.Node, row.node);
	}
	// Typing a path no resource is displayed as leaves both alone and is stored as typed.
	WithControlDeviceWin d(CTRL_CFG{}, Context());
	d.SetNodeText("/lamp");
	EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), "actuator") << "every resource's path counts";
	d.SetNodeText("/typed");
	EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), "actuator");
	EXPECT_EQ(d.Result().Cfg.Node, "/typed");
}

// The outcome can depend on the types chosen before. Counter leaves the fields as it finds them:
// all three are enabled when it is the first choice, and all three stay disabled when it follows
// Output.
TEST(WithControlDeviceWin, TypeEnablesTheLevelFieldsItUses)
{
	struct ROW {
		const char* what;
		std::vector<const char*> chosen; // in turn
		bool upper, lower, hysteresis;
	};
	const ROW rows[] = {
	    {"range input", {"Range input"}, true, true, true},
	    {"output", {"Output"}, false, false, false},
	    {"analog input", {"Analog input"}, true, false, true},
	    {"counter at opening", {"Counter"}, true, true, true},
	    {"counter after output", {"Output", "Counter"}, false, false, false},
	    {"dimmer after level output", {"Level output", "Dimmer"}, true, false, true},
	    {"output, then range output", {"Output", "Range output"}, true, true, true},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		WithControlDeviceWin d(CTRL_CFG{}, Context());
		QComboBox* type = Control<QComboBox>(d, "Type");
		for(const char* name : row.chosen) {
			// findText returns -1 for a name that is not in the list, and setting that index would
			// clear the choice, so the row would test something else. The assertion ends the test
			// first.
			const int index = type->findText(name);
			ASSERT_GE(index, 0) << name;
			type->setCurrentIndex(index);
		}
		EXPECT_EQ(Control<NUMBER_FIELD>(d, "UpperLevel")->isEnabled(), row.upper);
		EXPECT_EQ(Control<NUMBER_FIELD>(d, "LowerLevel")->isEnabled(), row.lower);
		EXPECT_EQ(Control<NUMBER_FIELD>(d, "Hysteresis")->isEnabled(), row.hysteresis);
	}
}

// Takes one level at a time through empty, half typed and complete. The other two keep the numbers
// of a default record, so the state of Enter depends on the field under test.
TEST(WithControlDeviceWin, EnterIsDisabledWhileALevelHoldsNoNumber)
{
	for(const char* level : {"UpperLevel", "LowerLevel", "Hysteresis"}) {
		SCOPED_TRACE(level);
		WithControlDeviceWin d(CTRL_CFG{}, Context());
		QPushButton* ok = Control<QPushButton>(d, "ok");
		NUMBER_FIELD* field = Control<NUMBER_FIELD>(d, level);
		field->SetValue(std::nullopt);
		EXPECT_FALSE(ok->isEnabled()) << "empty";
		// Writing into the inner line edit stands in for typing, which can pass through texts such
		// as a lone minus sign that SetValue cannot produce.
		field->findChild<QLineEdit*>()->setText("-");
		EXPECT_FALSE(ok->isEnabled()) << "not a number yet";
		field->findChild<QLineEdit*>()->setText("-4.5");
		EXPECT_TRUE(ok->isEnabled());
		// The number must land in its own field: LowerLevel is -4.5 when it was the one edited and
		// stays 0 when another level was.
		EXPECT_EQ(d.Result().Cfg.LowerLevel, std::string(level) == "LowerLevel" ? -4.5 : 0);
	}
}

TEST(WithControlDeviceWin, AnEmptyNodeIsRefusedAndTheInputStays)
{
	// The history outlives a single dialog, so it is cleared before the prompts of this test are
	// counted. The scripted Close answers the one prompt expected.
	ClearPromptHistory();
	ScriptPromptAnswers({QMessageBox::Close});
	WithControlDeviceWin dialog(CTRL_CFG{}, Context());
	bool stillOpen = false;
	// The answer is set up before exec(), which does not return until the dialog has closed.
	AnswerNextDialog<WithControlDeviceWin>([&](WithControlDeviceWin& d) {
		Control<QLineEdit>(d, "Name")->setText("Lamp");
		Control<QPushButton>(d, "ok")->click();
		// Both checks are needed. Accepting would set a result other than 0, while rejecting
		// leaves it at 0 and shows only in the dialog no longer being visible.
		stillOpen = d.isVisible() && d.result() == 0;
		EXPECT_EQ(Control<QLineEdit>(d, "Name")->text(), "Lamp");
		// "/x" belongs to no resource, yet it is accepted: Enter asks for some text, not for a
		// known path. The second click then closes the dialog and ends exec().
		d.SetNodeText("/x");
		Control<QPushButton>(d, "ok")->click();
	});
	EXPECT_EQ(dialog.exec(), QDialog::Accepted);
	EXPECT_TRUE(stillOpen);
	// A single entry shows that the second Enter asked nothing. The assertion also guards the
	// indexing that follows.
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
	EXPECT_EQ(PromptHistory()[0].title, "Empty Node");
	EXPECT_EQ(PromptHistory()[0].text, "You must enter a Control resource node.");
	EXPECT_EQ(dialog.Result().Cfg.Name, "Lamp");
	EXPECT_EQ(dialog.Result().Cfg.Node, "/x");
}

TEST(WithControlDeviceWin, HandsBackTheChosenEntries)
{
	CTRL_CFG cfg;
	cfg.Node = "/sw";
	// Starts from a period other than the one picked below, so the pick is a real change.
	cfg.UpdatePeriod = 60;
	WithControlDeviceWin d(cfg, Context());
	QComboBox* period = Control<QComboBox>(d, "UpdatePeriod");
	period->setCurrentIndex(period->findText("4 hour"));
	QComboBox* units = Control<QComboBox>(d, "Units");
	units->setCurrentIndex(units->findText("Cel (degrees Celsius)"));
	Control<QCheckBox>(d, "StoreData")->setChecked(true);
	Control<QLineEdit>(d, "Class")->setText("heating");
	// 3303 is far above the default QSpinBox maximum of 99, so a box with its range left alone
	// would clamp it.
	Control<QSpinBox>(d, "ObjTypeId")->setValue(3303);
	CTRL_SETTINGS_RESULT r = d.Result();
	// Four hours are 4 * 3600 = 14400 seconds. Unlike at opening, the period of the chosen entry
	// now replaces the stored one.
	EXPECT_EQ(r.Cfg.UpdatePeriod, 14400);
	EXPECT_EQ(r.PeriodIndex, 16);
	EXPECT_TRUE(r.PeriodChosen);
	EXPECT_EQ(r.Cfg.Units, "Cel (degrees Celsius)") << "the symbol is taken when it is stored";
	EXPECT_TRUE(r.Cfg.StoreData);
	EXPECT_EQ(r.Cfg.Class, "heating");
	EXPECT_EQ(r.Cfg.ObjTypeId, 3303);
	// Result() reads the fields at the moment of the call, so it is taken again after this change.
	// "Automatic" has no length in seconds and is handed back as -1.
	period->setCurrentIndex(period->findText("Automatic"));
	r = d.Result();
	EXPECT_EQ(r.Cfg.UpdatePeriod, -1);
	EXPECT_EQ(r.PeriodIndex, 21);
}

TEST(WithControlDeviceWin, HelpDoesNothingAndCancelRejects)
{
	WithControlDeviceWin dialog(CTRL_CFG{}, Context());
	bool stillOpen = false;
	AnswerNextDialog<WithControlDeviceWin>([&](WithControlDeviceWin& d) {
		Control<QPushButton>(d, "Help")->click();
		// Noted before the cancel click, since that click closes the dialog.
		stillOpen = d.isVisible();
		Control<QPushButton>(d, "cancel")->click();
	});
	EXPECT_EQ(dialog.exec(), QDialog::Rejected);
	EXPECT_TRUE(stillOpen);
}
