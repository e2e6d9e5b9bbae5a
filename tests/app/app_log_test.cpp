/*
 * Runs a whole application over a temporary folder and checks what its event log leaves in the
 * window's list, in the file of the day and in an exported copy. A line goes in through app.Log()
 * or the start-up step and is read back from the list by cell and from the file through
 * ReadLogLines(), so the two have to agree. Tests that need the file of the day call Startup()
 * first. File choices and dialog answers are queued before the call that opens the dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>

#include "app/log_model.h"
#include "base/format.h"
#include "base/utf8.h"
#include "tests/app/app_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/common/file_chooser.h"
#include "ui/settings/with_export_win.h"
#include "ui/settings/with_log_settings_win.h"

namespace {

TEST(AppLog, StartUpWritesTheLogFileOfTheDay)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	// The parts of the date are not padded with zeros: 5 January 2027 gives "2027-1-5.Log".
	const LOCAL_TIME today = SystemClock().LocalNow();
	const std::string expected = f.dir.Path() + "/logs/" + Format("%d-%d-%d.Log", today.year, today.month, today.day);
	EXPECT_EQ(app.eventLog.FileName(), expected);
	const std::vector<LOG_ENTRY> rows = ReadLogLines(ReadWholeFile(expected), true);
	ASSERT_FALSE(rows.empty());
	EXPECT_EQ(rows[0].Source, "IoT application");
	EXPECT_EQ(rows[0].Data, "Application starting up");
}

// Outside text with control bytes (a NUL, a terminal escape) reaches neither the list nor
// the file raw; the line keeps its four fields.
TEST(AppLog, ControlCharactersOfOutsideTextAreEscaped)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	// The length 17 keeps the NUL inside the text: 7 characters, the NUL, the escape byte, "[2J",
	// the 0x7f and " end". Built from the literal alone, the string would stop after "value 1".
	app.Log("lamp\x1b]0;x\x07", "Event", std::string("value 1\0\x1b[2J\x7f end", 17), std::nullopt);
	const std::string shown = "value 1\\x00\\x1b[2J\\x7f end";
	EXPECT_EQ(f.LogLines().back(), "Event|" + shown);
	// LogLines() joins columns 2 and 3 only, so the source in column 1 is read from the last row
	// separately.
	EXPECT_EQ(app.views.logList->Cell(app.views.logList->RowCount() - 1, 1).toStdString(), "lamp\\x1b]0;x\\x07");

	const std::string file = ReadWholeFile(app.eventLog.FileName());
	// Tabs part the fields and line feeds end the lines, so these two control bytes are allowed.
	// The cast matters where char is signed: a UTF-8 byte such as 0xc3 would be negative there and
	// pass for a control byte.
	for(char c : file)
		if(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
			ADD_FAILURE() << "raw control byte " << int(c) << " in the log file";
			break;
		}
	const std::vector<LOG_ENTRY> rows = ReadLogLines(file, true);
	ASSERT_FALSE(rows.empty());
	EXPECT_EQ(rows.back().Source, "lamp\\x1b]0;x\\x07");
	EXPECT_EQ(rows.back().Data, shown);
}

// The log file is UTF-8 text at every moment, whatever a device sends: after each line, a
// reader of the open file (grep, tail -n1, grep -c "") finds no zero byte, only well-formed
// UTF-8, and the line just logged as the last of whole lines.
TEST(AppLog, HostileTextsLeaveTheFileWholeUtf8Lines)
{
	// `message` is what the device sends, `stored` the field read back from the file. Each bad
	// byte turns into its own \xNN text, while a tab or line break becomes one space, so
	// "two\r\tthree" is stored with two spaces. Some literals are split because a hex escape
	// swallows every hex digit after it: "\xfeb" would be one escape.
	struct CASE {
		const char* name;
		std::string message, stored;
	} cases[] = {
	    {"invalid bytes",
	     "a\xff\xfe"
	     "b",
	     "a\\xff\\xfeb"},
	    {"overlong forms", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
	    {"lone continuation bytes", "\x80\xbf end", "\\x80\\xbf end"},
	    {"surrogate half", "\xed\xb0\x80", "\\xed\\xb0\\x80"},
	    {"cut-off character at the end", "21 \xc2", "21 \\xc2"},
	    {"control characters", std::string("\0\x1b[2J\x07\x7f", 7), "\\x00\\x1b[2J\\x07\\x7f"},
	    {"line breaks and tabs", "one\ntwo\r\tthree", "one two  three"},
	    {"valid multibyte text",
	     "Temp\xc3\xa9rature 21,5 \xc2\xb0"
	     "C \xe2\x9c\x93 \xf0\x9f\x94\xa5",
	     "Temp\xc3\xa9rature 21,5 \xc2\xb0"
	     "C \xe2\x9c\x93 \xf0\x9f\x94\xa5"},
	};
	// One application serves all the cases, so the file and the list grow together and the counts
	// below include the start-up lines.
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// A valid two-byte character stands right before the stray 0xff: only the stray byte may
		// be escaped.
		app.Log("Kitchen \xc3\xa9\xff", "Event", c.message, std::nullopt);
		const std::string file = ReadWholeFile(app.eventLog.FileName());
		EXPECT_EQ(file.find('\0'), std::string::npos);
		EXPECT_TRUE(IsValidUtf8(file));
		ASSERT_FALSE(file.empty());
		EXPECT_EQ(file.back(), '\n');
		// The search starts before the final line feed and finds the one that ends the previous
		// line. If the file held one line, rfind would give npos, and npos + 1 wraps to 0, the
		// start of the file.
		const size_t lastStart = file.rfind('\n', file.size() - 2) + 1;
		const std::vector<LOG_ENTRY> last = ReadLogLines(file.substr(lastStart), true);
		ASSERT_EQ(last.size(), 1u);
		EXPECT_EQ(last[0].Source, "Kitchen \xc3\xa9\\xff");
		EXPECT_EQ(last[0].Data, c.stored);
		// Every line of the file is one row: no line was split or glued.
		EXPECT_EQ(static_cast<int>(std::count(file.begin(), file.end(), '\n')), app.views.logList->RowCount());
		EXPECT_EQ(static_cast<int>(ReadLogLines(file, true).size()), app.views.logList->RowCount());
	}
}

TEST(AppLog, ExportUsesTheChosenSeparatorsAndRemembersTheFolder)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	const std::string out = f.dir.File("out/Log.txt");
	std::filesystem::create_directories(f.dir.File("out"));
	// The stored folder starts out different from the one of the chosen file. The chooser must
	// open in the first, and the document must hold the second afterwards.
	app.doc.ExportLogFolder = f.dir.Path();
	ClearFileChoiceHistory();
	ScriptFileChoices({QString::fromStdString(out)});
	AnswerNextDialog<WithExportWin>([](WithExportWin& d) {
		QComboBox* columns = Control<QComboBox>(d, "ColSeparator");
		QComboBox* lines = Control<QComboBox>(d, "LineSeparator");
		ASSERT_TRUE(columns && lines);
		EXPECT_EQ(columns->currentText(), "Tab");
		EXPECT_EQ(lines->currentText(), "Line Feed");
		// The entries are picked by their text, so the test does not depend on their order in the
		// lists.
		columns->setCurrentIndex(columns->findText("$"));
		lines->setCurrentIndex(lines->findText("%"));
		d.accept();
	});
	app.logs->ExportLog();
	const std::string text = ReadWholeFile(out);
	const std::string time = app.views.logList->Cell(0, 0).toStdString();
	// With "%" ending the records, the first one runs up to and including the first "%": time,
	// source, type and message joined by "$".
	EXPECT_EQ(text.substr(0, text.find('%') + 1), time + "$IoT application$Alert$Application starting up%");
	EXPECT_EQ(text.find('\n'), std::string::npos);
	ASSERT_EQ(FileChoiceHistory().size(), 1u);
	EXPECT_EQ(FileChoiceHistory()[0].title, "Choose File to Export Log");
	EXPECT_EQ(FileChoiceHistory()[0].folder.toStdString(), f.dir.Path());
	EXPECT_EQ(app.doc.ExportLogFolder, f.dir.File("out"));

	// Cancelling the file chooser writes nothing and keeps the folder.
	std::filesystem::remove(out);
	ScriptFileChoices({std::nullopt});
	// The separator dialog is accepted, so it is the missing file choice alone that stops the
	// export.
	AnswerNextDialog<WithExportWin>([](WithExportWin& d) { d.accept(); });
	app.logs->ExportLog();
	EXPECT_FALSE(std::filesystem::exists(out));
	EXPECT_EQ(app.doc.ExportLogFolder, f.dir.File("out"));
}

TEST(AppLog, EarlierLogOpensInAViewThatSortsAndCloses)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	const std::string path = f.dir.File("2027-1-5.Log");
	// The sources run B, A while the times run upwards, so sorting by source and sorting by time
	// put different rows on top.
	WriteWholeFile(path, "2027/01/05 10:00:00\tB\tAlert\tfirst\n2027/01/05 10:00:01\tA\tEvent\tsecond\n");
	ScriptFileChoices({QString::fromStdString(path)});
	app.logs->ViewLog(true);
	ASSERT_EQ(app.logs->logViews.size(), 1u);
	QDockWidget* view = app.logs->logViews[0];
	EXPECT_EQ(view->windowTitle(), "Log - 2027-1-5");
	EXPECT_EQ(app.doc.SaveLogFolder, f.dir.Path());
	LOG_WIN* list = view->findChild<LOG_WIN*>();
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->RowCount(), 2);

	// The sort menu checks the state the list is in.
	QMenu menu;
	// Fills the same menu again on each call and returns the text of the first checked entry, or
	// an empty string when none is checked.
	auto checked = [&] {
		app.logs->SortLogMenu(&menu, list);
		for(QAction* item : menu.actions())
			if(item->isChecked())
				return item->text();
		return QString();
	};
	EXPECT_EQ(menu.actions().size(), 0);
	EXPECT_EQ(checked(), "No column sorting");
	app.logs->SortLog(list, 4); // Source sort down: ascending
	EXPECT_EQ(checked(), "Source sort down");
	EXPECT_EQ(list->Cell(0, 1), "A");
	app.logs->SortLog(list, 7); // Message sort up: descending
	EXPECT_EQ(checked(), "Message sort up");
	EXPECT_EQ(list->Cell(0, 3), "second");
	app.logs->SortLog(list, 0);
	EXPECT_EQ(checked(), "Time sort down");
	EXPECT_EQ(list->Cell(0, 3), "first");
	// The menu has been filled four times by now; nine entries show that each fill replaces the
	// last one.
	EXPECT_EQ(menu.actions().size(), 9);

	// Cancelling the chooser opens nothing.
	ScriptFileChoices({std::nullopt});
	app.logs->ViewLog(false);
	EXPECT_EQ(app.logs->logViews.size(), 1u);

	view->close();
	// Lets work that the close left on the event queue run before the list of views is checked.
	QCoreApplication::processEvents();
	EXPECT_TRUE(app.logs->logViews.empty());
}

TEST(AppLog, ScrollToggleShowsItsStateAndSettingsSaveThePeriod)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	QLabel* status = app.views.statusText;
	EXPECT_EQ(status->text(), "Scrolling");
	app.logs->ScrollLog();
	EXPECT_FALSE(app.views.logList->AutoScroll);
	EXPECT_EQ(status->text(), "Scroll halted");
	app.logs->ScrollLog();
	EXPECT_EQ(status->text(), "Scrolling");

	AnswerNextDialog<WithLogSettingsWin>([](WithLogSettingsWin& d) {
		EXPECT_EQ(d.Period(), 0);
		d.SetPeriod(2);
		d.accept();
	});
	app.logs->LogSettings();
	EXPECT_EQ(app.eventLog.Period, 2);
	// The accepted period has to be in the configuration file when LogSettings() returns, not only
	// in memory.
	EXPECT_NE(ReadWholeFile(f.CfgPath()).find("\"SaveLogPeriod\": 2"), std::string::npos);

	// The rejected value differs from the stored 2, so it would show if it got through.
	AnswerNextDialog<WithLogSettingsWin>([](WithLogSettingsWin& d) {
		d.SetPeriod(3);
		d.reject();
	});
	app.logs->LogSettings();
	EXPECT_EQ(app.eventLog.Period, 2);
}

} // namespace
