/*
 * Checks the dialog that sends one command to a group of controls. It opens with neither group nor
 * command chosen, and Enter waits for both, plus a number when the command is Level. The tests set
 * the fields directly and compare the enabled states and Result, which can be read even while
 * Enter is disabled.
 */
#include "ui/devices/with_actuate_group_win.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "tests/support/next_dialog.h"
#include "ui/common/number_field.h"

namespace {

// Two names differ only in case and one holds markup, so a lookup that ignores case or a list that
// alters the text would show up.
const std::vector<std::string> kGroups = {"Lights", "<i>Pumps</i>", "lights"};

TEST(WithActuateGroupWin, OpensWithNothingChosenAndEnterDisabled)
{
	WithActuateGroupWin dialog(kGroups);
	EXPECT_EQ(dialog.objectName(), "ActuateGroupWin");
	EXPECT_EQ(dialog.windowTitle(), "Actuate Device Control Group");
	QComboBox* group = Control<QComboBox>(dialog, "Grp");
	QComboBox* command = Control<QComboBox>(dialog, "Command");
	QComboBox* duration = Control<QComboBox>(dialog, "Duration");
	NUMBER_FIELD* level = Control<NUMBER_FIELD>(dialog, "Level");
	EXPECT_EQ(group->currentIndex(), -1);
	EXPECT_EQ(command->currentIndex(), -1);
	EXPECT_EQ(duration->currentText(), "Permanent");
	EXPECT_EQ(duration->count(), 21) << "no Automatic";
	EXPECT_TRUE(duration->isEnabled());
	EXPECT_FALSE(level->isEnabled());
	EXPECT_FALSE(Control<QPushButton>(dialog, "ok")->isEnabled());
	QStringList groups, words;
	for(int i = 0; i < group->count(); i++)
		groups << group->itemText(i);
	EXPECT_EQ(groups.join(","), "Lights,<i>Pumps</i>,lights");
	for(int i = 0; i < command->count(); i++)
		words << command->itemData(i).toString();
	// On, Off, Open and Close are capitalised here, unlike in the dialog for a single control; the
	// words are compared exactly.
	EXPECT_EQ(words.join(","), "On,Off,1,0,Open,Close,unlocked,locked,Level");
	for(const char* name : {"GrpLabel", "CommandLabel", "DurationLabel", "LevelLabel"})
		EXPECT_NE(Control<QLabel>(dialog, name), nullptr);
	EXPECT_NE(Control<QPushButton>(dialog, "Help"), nullptr);
	EXPECT_NE(Control<QPushButton>(dialog, "cancel"), nullptr);
}

TEST(WithActuateGroupWin, EnterNeedsAGroupACommandAndForLevelANumber)
{
	struct ROW {
		const char* name;
		const char* group;   // nullptr: none chosen
		const char* command; // nullptr: none chosen
		std::optional<double> level;
		const char* duration;
		bool ok, durationOn, levelOn;
		int seconds;
	};
	// With no command chosen, Duration stays enabled and is returned, 5 minutes as 300; Level
	// disables it. Permanent comes back as 0.
	const ROW rows[] = {
	    {"group only", "Lights", nullptr, std::nullopt, "5 minutes", false, true, false, 300},
	    {"command only", nullptr, "On", std::nullopt, "5 minutes", false, true, false, 300},
	    {"word with a duration", "lights", "On", std::nullopt, "5 minutes", true, true, false, 300},
	    {"level without a number", "Lights", "Level", std::nullopt, "Permanent", false, false, true, 0},
	    {"level with a number", "<i>Pumps</i>", "Level", 12.5, "Permanent", true, false, true, 0},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		WithActuateGroupWin dialog(kGroups);
		// A null entry skips the call, which leaves the list at its opening state of no choice.
		if(row.group)
			dialog.SetGroup(row.group);
		if(row.command)
			dialog.SetCommand(row.command);
		Control<NUMBER_FIELD>(dialog, "Level")->SetValue(row.level);
		QComboBox* duration = Control<QComboBox>(dialog, "Duration");
		duration->setCurrentIndex(duration->findText(row.duration));
		EXPECT_EQ(Control<QPushButton>(dialog, "ok")->isEnabled(), row.ok);
		EXPECT_EQ(duration->isEnabled(), row.durationOn);
		EXPECT_EQ(Control<NUMBER_FIELD>(dialog, "Level")->isEnabled(), row.levelOn);
		const ACTUATE_CHOICE choice = dialog.Result();
		// Nothing chosen comes back as an empty string, not as the first entry.
		EXPECT_EQ(choice.Group, row.group ? row.group : "");
		EXPECT_EQ(choice.Command, row.command ? row.command : "");
		EXPECT_EQ(choice.Level, row.level);
		EXPECT_EQ(choice.Duration, row.seconds);
	}
}

} // namespace
