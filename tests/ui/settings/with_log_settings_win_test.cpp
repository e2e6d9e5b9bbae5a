#include "ui/settings/with_log_settings_win.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>

#include "tests/support/next_dialog.h"

namespace {

// The radio buttons of the four periods, in LOG_PERIOD order.
const char* const kPeriodNames[] = {"Daily", "Weekly", "Monthly", "Yearly"};

// The dialog opens on the record's period, the user clicks one by name, and Enter or Cancel
// closes it; the record read back holds what is chosen.
TEST(WithLogSettingsWin, EnterHandsBackTheChosenPeriod)
{
	struct CASE {
		const char* name;
		int start;
		int shown;        // the period checked on opening, -1 none
		const char* pick; // the radio button clicked, nullptr: none
		const char* button;
		int expectedCode; // what exec() gives
		int expectedPeriod;
	};
	const CASE cases[] = {
	    {"kept as it was", 2, 2, nullptr, "Enter", QDialog::Accepted, 2},
	    {"daily to weekly", 0, 0, "Weekly", "Enter", QDialog::Accepted, 1},
	    {"monthly to yearly", 2, 2, "Yearly", "Enter", QDialog::Accepted, 3},
	    {"yearly to daily", 3, 3, "Daily", "Enter", QDialog::Accepted, 0},
	    {"a period out of range opens with none", 7, -1, nullptr, "Enter", QDialog::Accepted, -1},
	    {"none to monthly", -1, -1, "Monthly", "Enter", QDialog::Accepted, 2},
	    {"cancelled after a click", 1, 1, "Yearly", "Cancel", QDialog::Rejected, 3},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WithLogSettingsWin dialog(LOG_SETTINGS{c.start});
		AnswerNextDialog<WithLogSettingsWin>([&c](WithLogSettingsWin& d) {
			for(int i = 0; i < 4; i++) {
				QRadioButton* option = Control<QRadioButton>(d, kPeriodNames[i]);
				ASSERT_NE(option, nullptr);
				EXPECT_EQ(option->isChecked(), i == c.shown) << kPeriodNames[i];
			}
			if(c.pick)
				Control<QRadioButton>(d, c.pick)->click();
			QPushButton* button = Control<QPushButton>(d, c.button);
			ASSERT_NE(button, nullptr);
			button->click();
		});
		EXPECT_EQ(dialog.exec(), c.expectedCode);
		EXPECT_EQ(dialog.Result().Period, c.expectedPeriod);
		EXPECT_EQ(dialog.Period(), c.expectedPeriod);
	}
}

TEST(WithLogSettingsWin, SetPeriodChecksOnlyPeriodsItOffers)
{
	WithLogSettingsWin dialog(LOG_SETTINGS{});
	EXPECT_EQ(dialog.Period(), 0);
	dialog.SetPeriod(3);
	EXPECT_TRUE(Control<QRadioButton>(dialog, "Yearly")->isChecked());
	EXPECT_FALSE(Control<QRadioButton>(dialog, "Daily")->isChecked());
	dialog.SetPeriod(4);
	EXPECT_EQ(dialog.Period(), 3) << "a period out of range leaves the choice";
	dialog.SetPeriod(-1);
	EXPECT_EQ(dialog.Result().Period, 3);
}

TEST(WithLogSettingsWin, EveryControlHasAName)
{
	WithLogSettingsWin dialog(LOG_SETTINGS{});
	EXPECT_EQ(dialog.objectName(), "LogSettingsWin");
	EXPECT_EQ(dialog.windowTitle(), "Log Settings");
	for(QAbstractButton* control : dialog.findChildren<QAbstractButton*>())
		EXPECT_FALSE(control->objectName().isEmpty()) << control->text().toStdString();
	EXPECT_NE(Control<QPushButton>(dialog, "Help"), nullptr);
}

} // namespace
