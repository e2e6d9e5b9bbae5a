/*
 * Checks that the BASIC editor window reports a text only after an edit, and then with the line
 * ends of the text it was opened with.
 */
#include "ui/automation/with_basic_win.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/support/next_dialog.h"

namespace {

TEST(WithBasicWin, UnchangedTextIsNotReportedWhateverItsBytes)
{
	// The byte 0xff is not valid UTF-8, so decoding and encoding the editor's text could not give
	// it back.
	const std::string stored = "10 PRINT \"\xff\"\r\nGOTO 10\r\n";
	WithBasicWin dialog(stored);
	EXPECT_EQ(dialog.objectName(), "BasicWin");
	EXPECT_EQ(dialog.windowTitle(), "Basic Program");
	QPlainTextEdit* editor = Control<QPlainTextEdit>(dialog, "Basic");
	EXPECT_EQ(editor->blockCount(), 3) << "one line per line end";
	EXPECT_FALSE(dialog.Changed().has_value());
	for(const char* name : {"ok", "cancel", "Help"})
		EXPECT_NE(Control<QPushButton>(dialog, name), nullptr);
}

TEST(WithBasicWin, EditedTextKeepsTheStoredLineEnds)
{
	WithBasicWin dialog("a = 1\r\nPRINT a\r\n");
	QPlainTextEdit* editor = Control<QPlainTextEdit>(dialog, "Basic");
	editor->setPlainText("a = 2\nPRINT a\n");
	EXPECT_EQ(dialog.Changed(), std::optional<std::string>("a = 2\r\nPRINT a\r\n"));
	// An emptied program is a change holding "", distinct from no value.
	editor->setPlainText("");
	EXPECT_EQ(dialog.Changed(), std::optional<std::string>(""));
}

} // namespace
