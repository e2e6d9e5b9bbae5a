/*
 * Checks the dialog that sends a command to one device control. Settings go in through the
 * constructor, the tests work the named fields as a user would, and Result hands back the choice.
 * Three modes decide which fields are enabled: a plain command uses Duration, the command Level
 * uses the number field, and raw mode uses the raw text and format instead. Enter is disabled
 * while Level is the command and has no number, unless raw mode is on.
 */
#include "ui/devices/with_actuate_control_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/next_dialog.h"
#include "ui/common/number_field.h"

namespace {

// The widgets belong to the dialog, so the pointers hold only while it lives.
struct FIELDS {
	QComboBox* command;
	QComboBox* duration;
	NUMBER_FIELD* level;
	QCheckBox* useRaw;
	QLineEdit* rawCmd;
	QComboBox* rawFormat;
	QPushButton* ok;
};

FIELDS FieldsOf(QWidget& d)
{
	return {Control<QComboBox>(d, "Command"),   Control<QComboBox>(d, "Duration"), Control<NUMBER_FIELD>(d, "Level"),
	        Control<QCheckBox>(d, "UseRawCmd"), Control<QLineEdit>(d, "RawCmd"),   Control<QComboBox>(d, "RawFmtType"),
	        Control<QPushButton>(d, "ok")};
}

// The other settings keep their defaults, which leave raw mode off and the duration Permanent.
ACTUATE_SETTINGS WithValue(const char* value)
{
	ACTUATE_SETTINGS settings;
	settings.ControlName = "Porch lamp";
	settings.ValueText = value;
	return settings;
}

TEST(WithActuateControlWin, OpensWithTheReversingCommandAndItsFields)
{
	struct ROW {
		const char* value;
		const char* shown; // the command's text in the list
		bool duration, level, ok;
	};
	// The dialog proposes the opposite of the current value. Text is matched by case, so ON is not
	// taken as on and falls back to proposing on, as does an empty value. The number 25.5 selects
	// Level, but -5 does not.
	const ROW rows[] = {
	    {"on", "off", true, false, true},
	    {"off", "on", true, false, true},
	    {"1", "0", true, false, true},
	    {"0", "1", true, false, true},
	    {"open", "close", true, false, true},
	    {"close", "open", true, false, true},
	    {"closed", "open", true, false, true},
	    {"locked", "unlocked", true, false, true},
	    {"unlocked", "locked", true, false, true},
	    {"25.5", "Level", false, true, false}, // the level starts empty: nothing to send yet
	    {"-5", "on", true, false, true},
	    {"", "on", true, false, true},
	    {"ON", "on", true, false, true},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(std::string("value \"") + row.value + "\"");
		WithActuateControlWin dialog(WithValue(row.value));
		const FIELDS f = FieldsOf(dialog);
		EXPECT_EQ(f.command->currentText().toStdString(), row.shown);
		EXPECT_EQ(dialog.Command().toStdString(), row.shown);
		EXPECT_TRUE(f.command->isEnabled());
		EXPECT_EQ(f.duration->isEnabled(), row.duration);
		EXPECT_EQ(f.level->isEnabled(), row.level);
		EXPECT_FALSE(f.level->Value().has_value());
		EXPECT_EQ(f.ok->isEnabled(), row.ok);
		EXPECT_FALSE(f.useRaw->isChecked());
		EXPECT_FALSE(f.rawCmd->isEnabled());
		EXPECT_FALSE(f.rawFormat->isEnabled());
		EXPECT_EQ(f.duration->currentText(), "Permanent");
	}
}

TEST(WithActuateControlWin, OpensWithTheRememberedRawModeFormatAndDuration)
{
	struct ROW {
		const char* name;
		bool useRaw;
		int format, duration;
		const char* formatShown;
		const char* durationShown;
	};
	// Formats not in the list, such as -1, -5 or 7, show as Default. Durations go up to the next
	// entry, 3 seconds to 5 second, and 100000 stops at 1 day because Automatic is not offered
	// here.
	const ROW rows[] = {
	    {"raw, own format as -1", true, -1, 30, "Default", "30 second"},
	    {"raw, own format as -5", true, -5, 0, "Default", "Permanent"},
	    {"raw, JSON", true, 50, 7200, "JSon", "2 hour"},
	    {"raw, SenML+JSON", true, 110, 3, "SenML+JSon", "5 second"},
	    {"raw, an unknown format", true, 7, 100000, "Default", "1 day"},
	    {"words, link format kept", false, 40, 30, "Link-Format", "30 second"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		// The value on proposes off, so Level stays disabled in these rows and the differences in
		// the enabled fields come from raw mode alone.
		ACTUATE_SETTINGS settings = WithValue("on");
		settings.LastUseRawCmd = row.useRaw;
		settings.LastRawCmd = "<b>raw</b>";
		settings.LastRawCmdFmtType = row.format;
		settings.LastCmdDuration = row.duration;
		settings.LastCmdLevel = 40; // not preset
		WithActuateControlWin dialog(settings);
		const FIELDS f = FieldsOf(dialog);
		EXPECT_EQ(f.useRaw->isChecked(), row.useRaw);
		EXPECT_EQ(f.rawCmd->text(), "<b>raw</b>");
		EXPECT_EQ(f.rawCmd->isEnabled(), row.useRaw);
		EXPECT_EQ(f.rawFormat->isEnabled(), row.useRaw);
		EXPECT_EQ(f.rawFormat->currentText().toStdString(), row.formatShown);
		EXPECT_EQ(f.command->isEnabled(), !row.useRaw);
		EXPECT_EQ(f.duration->isEnabled(), !row.useRaw);
		EXPECT_FALSE(f.level->isEnabled());
		EXPECT_FALSE(f.level->Value().has_value());
		EXPECT_EQ(f.duration->currentText().toStdString(), row.durationShown);
		EXPECT_TRUE(f.ok->isEnabled());
	}
}

// The user changes the command, the level and raw mode in turn; the fields, Enter and the
// result follow every step.
TEST(WithActuateControlWin, FieldsAndEnterFollowTheChoice)
{
	WithActuateControlWin dialog(WithValue("off"));
	const FIELDS f = FieldsOf(dialog);
	dialog.SetCommand("Level");
	EXPECT_TRUE(f.level->isEnabled());
	EXPECT_FALSE(f.duration->isEnabled());
	EXPECT_FALSE(f.ok->isEnabled()) << "Level without a number";
	// One step from the empty field gives a number, which is enough to enable Enter.
	f.level->stepBy(1);
	EXPECT_TRUE(f.ok->isEnabled());
	f.level->SetValue(12.5);
	EXPECT_EQ(dialog.Result().Level, 12.5);
	// Emptied on purpose: Level is still the command, so the next step shows that raw mode alone
	// brings Enter back.
	f.level->SetValue(std::nullopt);
	EXPECT_FALSE(f.ok->isEnabled());

	f.useRaw->click();
	EXPECT_TRUE(f.ok->isEnabled()) << "raw mode sends the payload, whatever the level";
	EXPECT_FALSE(f.command->isEnabled() || f.duration->isEnabled() || f.level->isEnabled());
	EXPECT_TRUE(f.rawCmd->isEnabled() && f.rawFormat->isEnabled());
	// The leading blanks must reach the result untouched.
	f.rawCmd->setText("  {\"on\":true}");
	f.rawFormat->setCurrentIndex(f.rawFormat->findText("JSon"));
	ACTUATE_CHOICE raw = dialog.Result();
	EXPECT_TRUE(raw.UseRaw);
	EXPECT_EQ(raw.RawCmd, "  {\"on\":true}");
	EXPECT_EQ(raw.RawFormat, 50);

	f.useRaw->click();
	EXPECT_TRUE(f.level->isEnabled()) << "back to the command's own rule";
	EXPECT_FALSE(f.ok->isEnabled());
	// A word needs no number, so the still empty level no longer holds Enter back.
	dialog.SetCommand("open");
	f.duration->setCurrentIndex(f.duration->findText("1 minute"));
	EXPECT_TRUE(f.duration->isEnabled());
	EXPECT_FALSE(f.level->isEnabled());
	EXPECT_TRUE(f.ok->isEnabled());
	const ACTUATE_CHOICE words = dialog.Result();
	EXPECT_EQ(words.Command, "open");
	EXPECT_EQ(words.Duration, 60);
	EXPECT_FALSE(words.UseRaw);
}

TEST(WithActuateControlWin, ListsNamesTitleAndButtons)
{
	WithActuateControlWin dialog(WithValue("on"));
	EXPECT_EQ(dialog.objectName(), "ActuateControlWin");
	EXPECT_EQ(dialog.windowTitle(), "Actuate Device Control Porch lamp");
	const FIELDS f = FieldsOf(dialog);
	QStringList words, formats;
	for(int i = 0; i < f.command->count(); i++)
		words << f.command->itemData(i).toString();
	EXPECT_EQ(words.join(","), "on,off,1,0,open,close,unlocked,locked,Level");
	for(int i = 0; i < f.rawFormat->count(); i++)
		formats << f.rawFormat->itemText(i) + "=" + f.rawFormat->itemData(i).toString();
	// Text and number are joined so that a format paired with the wrong number fails: 50 must stay
	// with JSon, as Result returned it above.
	EXPECT_EQ(formats.join(","), "Default=-2,Text=0,Link-Format=40,XML=41,Binary=42,Exi=47,JSon=50,CBor=60,"
	                             "SenML+JSon=110");
	EXPECT_EQ(f.duration->count(), 21) << "no Automatic";
	for(const char* name : {"CommandLabel", "DurationLabel", "LevelLabel", "FormatLabel"})
		EXPECT_NE(Control<QLabel>(dialog, name), nullptr);
	// A button or list added without an object name fails here, since a lookup by name could not
	// find it.
	for(QWidget* control : dialog.findChildren<QWidget*>()) {
		if(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
			EXPECT_FALSE(control->objectName().isEmpty()) << control->metaObject()->className();
		}
	}
	EXPECT_EQ(Control<QPushButton>(dialog, "ok")->text(), "Enter");
	EXPECT_EQ(Control<QPushButton>(dialog, "cancel")->text(), "Cancel");

	// Help has no action: the dialog stays open and undecided.
	AnswerNextDialog<WithActuateControlWin>([](WithActuateControlWin& d) {
		// Runs inside exec() below, which blocks until cancel is clicked, so the handler has to be
		// set up first.
		Control<QPushButton>(d, "Help")->click();
		EXPECT_TRUE(d.isVisible());
		Control<QPushButton>(d, "cancel")->click();
	});
	EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
