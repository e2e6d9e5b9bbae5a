/*
 * Checks an assistant whose pages all run in one reused window. RunPage() takes a note and a set
 * of flags, shows just the controls those flags name plus Cancel, and blocks until a button, a key
 * or EndPage() supplies the result code. Field contents are set and read through separate methods
 * between pages. Since the window is reused, the tests also check what carries over from one page
 * to the next.
 */
#include "ui/devices/with_wizz_win.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/key_press.h"
#include "tests/support/next_dialog.h"

TEST(WithWizzWin, EachButtonEndsThePageWithItsCode)
{
	struct CASE {
		const char* button; // empty: the Esc key
		unsigned controls;
		int result;
	};
	const CASE cases[] = {
	    {"Continue", kWizzContinueButton, kWizzContinue},
	    {"Yes", kWizzYesButton | kWizzSkipButton, kWizzYes},
	    {"Skip", kWizzYesButton | kWizzSkipButton, kWizzSkip},
	    {"Retry", kWizzContinueButton | kWizzRetryButton, kWizzRetry},
	    {"cancel", kWizzAnswer | kWizzContinueButton | kWizzHelpButton, kWizzCancel},
	    {"", kWizzPickNode | kWizzContinueButton, kWizzCancel},
	};
	WithWizzWin win;
	EXPECT_EQ(win.objectName(), "WizzWin");
	EXPECT_EQ(win.windowTitle(), "Assisted setup");
	for(const CASE& c : cases) {
		SCOPED_TRACE(*c.button ? c.button : "Esc");
		// Shown() is read while the page is open and kept outside the handler, to be compared
		// after RunPage() returns.
		unsigned shown = 0;
		AnswerNextDialog<WithWizzWin>([&](WithWizzWin& w) {
			shown = w.Shown();
			// Only the page's own controls, and Cancel on every page.
			QPushButton* cancel = Control<QPushButton>(w, "cancel");
			ASSERT_NE(cancel, nullptr);
			EXPECT_TRUE(cancel->isVisible());
			const std::pair<const char*, unsigned> named[] = {
			    {"Progress", kWizzProgress}, {"Answer", kWizzAnswer},           {"PickNode", kWizzPickNode},
			    {"Choose", kWizzChoose},     {"Continue", kWizzContinueButton}, {"Yes", kWizzYesButton},
			    {"Skip", kWizzSkipButton},   {"Retry", kWizzRetryButton},       {"Help", kWizzHelpButton},
			};
			for(const auto& [name, flag] : named) {
				QWidget* control = Control<QWidget>(w, name);
				ASSERT_NE(control, nullptr);
				// One window serves every case, so this also catches a control left visible by the
				// page before.
				EXPECT_EQ(control->isVisible(), (c.controls & flag) != 0) << name;
			}
			if(*c.button) {
				if(QPushButton* button = Control<QPushButton>(w, c.button))
					button->click();
			}
			else {
				// Esc has to end a page with the same code as the Cancel button.
				PressKey(&w, Qt::Key_Escape);
			}
		});
		EXPECT_EQ(win.RunPage("<b>page</b>", c.controls), c.result);
		EXPECT_EQ(shown, c.controls);
		// The note comes back with its markup characters unchanged.
		EXPECT_EQ(win.Note(), "<b>page</b>");
	}
}

TEST(WithWizzWin, FieldsAndTheDoneLabel)
{
	WithWizzWin win;
	QPushButton* cancel = Control<QPushButton>(win, "cancel");
	ASSERT_NE(cancel, nullptr);
	EXPECT_EQ(cancel->text(), "Cancel");
	win.SetDone();
	EXPECT_EQ(cancel->text(), "Done");

	QComboBox* pick = Control<QComboBox>(win, "PickNode");
	ASSERT_NE(pick, nullptr);
	// Leftover text is put in first, so the check after SetPickChoices() proves that it is
	// dropped.
	win.SetPickText("stale");
	win.SetPickChoices({"/time ticks clock", "/example_data"});
	EXPECT_EQ(win.PickText(), "") << "new choices start with an empty selection";
	pick->setCurrentIndex(1);
	EXPECT_EQ(win.PickText(), "/example_data");
	pick->setEditText("  /typed/node ");
	// Blanks around a typed path are cut off, while the text inside it is kept.
	EXPECT_EQ(win.PickText(), "/typed/node");

	win.SetTypes({"Unknown", "Binary input", "Relay"});
	// -1 keeps "nothing chosen" apart from 0, the index of "Unknown".
	EXPECT_EQ(win.ChosenType(), -1) << "no type until one is chosen";
	Control<QComboBox>(win, "Choose")->setCurrentIndex(2);
	EXPECT_EQ(win.ChosenType(), 2);
	win.SetTypes({"Unknown"});
	// Filling the list again drops the earlier choice; index 2 would not exist in a list of one.
	EXPECT_EQ(win.ChosenType(), -1);

	win.SetAnswer("Hall");
	Control<QLineEdit>(win, "Answer")->setText("  ");
	EXPECT_EQ(win.Answer(), "") << "blanks are no answer";
}

TEST(WithWizzWin, ReturnPressesThePagesMainButton)
{
	struct CASE {
		const char* name;
		unsigned controls;
		int result;
	};
	// Return presses Continue where the page has it. A page without flags has just Cancel,
	// labelled "Done" here, so finishing the assistant with Return gives kWizzCancel and callers
	// can't take that code to mean that the user gave up.
	const CASE cases[] = {
	    {"an answer page: Continue", kWizzAnswer | kWizzContinueButton, kWizzContinue},
	    {"the last page: Done", 0, kWizzCancel},
	};
	WithWizzWin win;
	// The label is set before both cases, so the first also shows that a "Done" button does not
	// take Return away from Continue.
	win.SetDone();
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		AnswerNextDialog<WithWizzWin>([](WithWizzWin& w) { PressKey(&w, Qt::Key_Return); });
		EXPECT_EQ(win.RunPage("page", c.controls), c.result);
	}
}

TEST(WithWizzWin, EachPageOpensWhereTheOneBeforeWas)
{
	WithWizzWin win;
	const QPoint moved(137, 91);
	AnswerNextDialog<WithWizzWin>([&](WithWizzWin& w) {
		// The window is moved while the page is open, as a user would drag it.
		w.move(moved);
		w.EndPage(kWizzContinue);
	});
	win.RunPage("first", kWizzContinueButton);
	QPoint second;
	AnswerNextDialog<WithWizzWin>([&](WithWizzWin& w) {
		// The position is read before the second page ends, because it is the place where that
		// page opened that matters.
		second = w.pos();
		w.EndPage(kWizzContinue);
	});
	win.RunPage("second", kWizzAnswer | kWizzContinueButton);
	EXPECT_EQ(second, moved);
}
