#include "app/log_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include "eventlog/event_log_file.h"
#include "app/log_model.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace {

LOCAL_TIME At(int year, int month, int day, int hour, int minute, int second)
{
	LOCAL_TIME t;
	t.year = year;
	t.month = month;
	t.day = day;
	t.hour = hour;
	t.minute = minute;
	t.second = second;
	return t;
}

// A main log list and the log file on a pinned clock, writing into a fresh configuration
// folder.
struct LOG_FIXTURE {
	TEMP_DIR dir;
	FAKE_CLOCK clock;
	LOG_WIN log{nullptr, clock};
	EVENT_LOG_FILE file{clock};

	LOG_FIXTURE()
	{
		clock.SetLocal(At(2026, 12, 31, 23, 59, 59));
		log.SetColumns("Ferrowick", true);
		file.SetFolder(dir.Path());
	}
	// One event into the list and the file, as the application logs it.
	std::string Log(const std::string& source, const std::string& type, const std::string& message)
	{
		const LOCAL_TIME now = file.Now();
		const std::string line = log.AddLine(source, type, message, now);
		file.Write(line, now);
		return line;
	}
	std::vector<LOG_ENTRY> FileRows(const std::string& name) const
	{
		return ReadLogLines(ReadWholeFile(dir.Path() + "/logs/" + name), true);
	}
};

TEST(LogWin, WritesEachLineToTheListAndTheFileOfItsPeriod)
{
	LOG_FIXTURE f;
	EXPECT_TRUE(f.file.Open());
	EXPECT_EQ(f.file.FileName(), f.dir.Path() + "/logs/2026-12-31.Log");
	const std::string line = f.Log("IoT application", "Alert", "Application starting up");
	EXPECT_EQ(line, "2026/12/31 23:59:59\tIoT application\tAlert\tApplication starting up\n");
	// Written at once: readable before the file is closed.
	EXPECT_EQ(ReadWholeFile(f.file.FileName()), line);

	// Crossing midnight starts the new day's file.
	f.clock.SetLocal(At(2027, 1, 1, 0, 0, 1));
	f.Log("Kitchen", "Event", "second");
	EXPECT_EQ(f.file.FileName(), f.dir.Path() + "/logs/2027-1-1.Log");
	EXPECT_EQ(f.FileRows("2026-12-31.Log").size(), 1u);
	ASSERT_EQ(f.FileRows("2027-1-1.Log").size(), 1u);
	EXPECT_EQ(f.FileRows("2027-1-1.Log")[0].Source, "Kitchen");

	// A new day inside the same week keeps the week's file.
	f.file.Close();
	f.file.Period = kLogWeekly;
	f.clock.SetLocal(At(2027, 1, 4, 8, 0, 0)); // Monday
	ASSERT_TRUE(f.file.Open());
	f.Log("a", "b", "c");
	f.clock.SetLocal(At(2027, 1, 9, 8, 0, 0)); // Saturday
	f.Log("a", "b", "d");
	EXPECT_EQ(f.FileRows("2027-1-3.Log").size(), 2u);
	f.file.Close();
	f.Log("after", "close", "list only");
	EXPECT_EQ(f.FileRows("2027-1-3.Log").size(), 2u);
	EXPECT_EQ(f.log.RowCount(), 5);
	// The list keeps the text as given, the file blanks what would break its lines.
	f.log.AddLine("x", "y", "a\tb\nc");
	EXPECT_EQ(f.log.Cell(5, 3), "a\tb\nc");
}

TEST(LogWin, ListShowsTextsAsGivenWhenTheFileCannotOpen)
{
	FAKE_CLOCK clock;
	LOG_WIN log(nullptr, clock);
	log.SetColumns("Ferrowick", true);
	EVENT_LOG_FILE file(clock);
	file.SetFolder("/nonexistent-folder/cfg");
	EXPECT_FALSE(file.Open());
	file.Write(log.AddLine("Gerät", "", ""));
	ASSERT_EQ(log.RowCount(), 1);
	EXPECT_EQ(log.Cell(0, 1), QString::fromUtf8("Gerät"));
	EXPECT_EQ(log.Cell(0, 2), "");
}

TEST(LogWin, AutoScrollFollowsNewLinesOnlyWhileOn)
{
	LOG_FIXTURE f;
	f.log.AddLine("s", "t", "1");
	QCoreApplication::processEvents();
	EXPECT_EQ(f.log.currentIndex().row(), 0);
	f.log.ToggleScroll();
	f.log.AddLine("s", "t", "2");
	QCoreApplication::processEvents();
	EXPECT_EQ(f.log.currentIndex().row(), 0);
	f.log.ToggleScroll();
	EXPECT_EQ(f.log.currentIndex().row(), 0);
	f.log.AddLine("s", "t", "3");
	QCoreApplication::processEvents();
	EXPECT_EQ(f.log.currentIndex().row(), 2);
}

TEST(LogWin, BurstReachesTheViewInOneTurnAndScrollsWithoutSelecting)
{
	LOG_FIXTURE f;
	f.log.resize(600, 300);
	f.log.show();
	int insertions = 0;
	QObject::connect(&f.log.Model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
	for(int i = 0; i < 5000; ++i)
		f.log.AddLine("s", "t", std::to_string(i));
	// Until the turn ends the view knows none of them; the list's own texts have them all.
	EXPECT_EQ(f.log.Model().rowCount(), 0);
	EXPECT_EQ(f.log.RowCount(), 5000);
	EXPECT_EQ(f.log.Cell(4999, 3), "4999");
	QCoreApplication::processEvents();
	EXPECT_EQ(insertions, 1);
	ASSERT_EQ(f.log.Model().rowCount(), 5000);
	const QModelIndex last = f.log.Model().index(4999, 0);
	EXPECT_EQ(f.log.currentIndex(), last);
	EXPECT_FALSE(f.log.selectionModel()->hasSelection());
	EXPECT_TRUE(f.log.viewport()->rect().intersects(f.log.visualRect(last))) << "last row scrolled into view";

	// A second turn adds its rows after the first ones, and the cursor follows.
	f.log.AddLine("s", "t", "next");
	QCoreApplication::processEvents();
	EXPECT_EQ(insertions, 2);
	EXPECT_EQ(f.log.currentIndex().row(), 5000);
	EXPECT_EQ(f.log.Model().data(f.log.Model().index(5000, 3), Qt::DisplayRole).toString(), "next");
	EXPECT_FALSE(f.log.selectionModel()->hasSelection());
}

// Lines logged while a socket stays readable turn after turn (a flood of datagrams) reach
// the view at the end of each turn, not once the flood is over.
TEST(LogWin, LinesOfAFloodReachTheViewTurnByTurn)
{
	LOG_FIXTURE f;
	int fds[2];
	ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
	const std::string flood(200, 'x');
	ASSERT_EQ(::write(fds[1], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
	int read = 0;
	QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
	QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
		char c;
		if(::read(fds[0], &c, 1) == 1)
			f.log.AddLine("s", "t", std::to_string(read++));
	});
	std::vector<int> readBy, shownBy;
	for(int turn = 0; turn < 50; ++turn) {
		// The socket stays readable, so the loop never waits.
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
		readBy.push_back(read);
		shownBy.push_back(f.log.Model().rowCount());
	}
	ASSERT_GT(read, 10) << "the socket was read in most turns";
	ASSERT_LT(read, 200) << "the flood outlasts the turns";
	for(size_t turn = 1; turn < readBy.size(); ++turn)
		EXPECT_GE(shownBy[turn], readBy[turn - 1]) << "turn " << turn;
	::close(fds[0]);
	::close(fds[1]);
}

// A shown list painted a moment ago takes the lines of the following turns as one batch
// at the end of the interval (each batch lays out every row again); the cursor and the
// scroll position then reach the last row. A list not painted lately takes each turn's.
TEST(LogWin, AListPaintedAMomentAgoTakesTheNextTurnsAsOneBatch)
{
	LOG_FIXTURE f;
	f.log.resize(600, 300);
	f.log.show();
	int insertions = 0;
	QObject::connect(&f.log.Model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
	for(int i = 0; i < 50; ++i)
		f.log.AddLine("s", "t", std::to_string(i));
	QCoreApplication::processEvents();
	ASSERT_EQ(insertions, 1);
	f.clock.AdvanceMs(1000);
	EXPECT_TRUE(QtWaitUntil([&] { return !f.log.Model().Held(); }));
	f.log.viewport()->repaint();

	// Painted just now: the next turn's batch comes at once, the turns after it wait.
	f.log.AddLine("s", "t", "a");
	QCoreApplication::processEvents();
	EXPECT_EQ(insertions, 2);
	for(const char* text : {"b", "c", "d"}) {
		f.log.AddLine("s", "t", text);
		QCoreApplication::processEvents();
	}
	EXPECT_EQ(insertions, 2);
	EXPECT_EQ(f.log.Model().rowCount(), 51);
	EXPECT_EQ(f.log.RowCount(), 54);
	EXPECT_EQ(f.log.Cell(53, 3), "d");
	// The interval ends on the window's clock.
	QCoreApplication::processEvents();
	EXPECT_EQ(insertions, 2);
	f.clock.AdvanceMs(40);
	EXPECT_TRUE(QtWaitUntil([&] { return insertions == 3; }));
	EXPECT_EQ(insertions, 3) << "the waiting lines in one batch";
	ASSERT_EQ(f.log.Model().rowCount(), 54);
	const QModelIndex last = f.log.Model().index(53, 0);
	EXPECT_EQ(f.log.currentIndex(), last);
	EXPECT_TRUE(f.log.viewport()->rect().intersects(f.log.visualRect(last))) << "last row scrolled into view";

	// Long after the last paint each turn's lines come in their own turn again.
	f.clock.AdvanceMs(1000);
	EXPECT_TRUE(QtWaitUntil([&] { return !f.log.Model().Held(); }));
	f.log.AddLine("s", "t", "e");
	QCoreApplication::processEvents();
	EXPECT_EQ(insertions, 4);
	EXPECT_EQ(f.log.currentIndex().row(), 54);
}

TEST(LogWin, HeaderClicksSortAndASecondClickOnTheSameColumnTurnsTheOrder)
{
	LOG_FIXTURE f;
	f.log.AddLine("Hall", "Event", "open");
	f.clock.SetLocal(At(2027, 1, 1, 0, 0, 0));
	f.log.AddLine("Attic", "Notice", "warm");
	f.log.AddLine("Kitchen", "Alert", "burnt");
	f.log.resize(600, 300);
	f.log.show();
	QCoreApplication::processEvents();
	QHeaderView* header = f.log.horizontalHeader();
	auto click = [&](int column) {
		const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
		                 header->height() / 2);
		const QPointF global = header->viewport()->mapToGlobal(at);
		QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
		QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
		QCoreApplication::sendEvent(header->viewport(), &press);
		QCoreApplication::sendEvent(header->viewport(), &release);
	};
	const struct {
		int column;
		bool descending;
		QString first; // the text of the clicked column in the first row
	} clicks[] = {
	    {1, false, "Attic"},
	    {1, true, "Kitchen"},
	    {1, false, "Attic"},
	    {3, false, "burnt"},
	    {0, false, "2026/12/31 23:59:59"},
	    {0, true, "2027/01/01 00:00:00"},
	    {2, false, "Alert"},
	};
	for(const auto& c : clicks) {
		SCOPED_TRACE(testing::Message() << "column " << c.column << (c.descending ? " descending" : ""));
		click(c.column);
		EXPECT_EQ(f.log.SortColumn(), c.column);
		EXPECT_EQ(f.log.SortDescending(), c.descending);
		EXPECT_EQ(f.log.Cell(0, c.column), c.first);
		EXPECT_EQ(header->sortIndicatorSection(), c.column);
		EXPECT_EQ(header->sortIndicatorOrder(), c.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
	}
	EXPECT_EQ(f.log.RowCount(), 3);
}

TEST(LogWin, RowsShowOneFullLineOfTextInAnyFont)
{
	for(const int points : {7, 10, 18, 30}) {
		SCOPED_TRACE(points);
		LOG_FIXTURE f;
		QFont font = f.log.font();
		font.setPointSize(points);
		f.log.setFont(font);
		f.log.AddLine("s", "t", "one line");
		f.log.AddLine("s", "t", "two\nlines");
		f.log.AddLine("s", "t", "Tall glyphs: \xc3\x85g|");
		f.log.resize(600, 300);
		f.log.show();
		QCoreApplication::processEvents();
		const int line = QFontMetrics(font).height();
		for(int row = 0; row < 3; ++row) {
			EXPECT_GE(f.log.rowHeight(row), line) << "row " << row << " cut";
			EXPECT_LT(f.log.rowHeight(row), 2 * line) << "row " << row << " taller than one line";
		}
	}
}

TEST(LogWin, LoadsAnEarlierFileSkippingBrokenLines)
{
	TEMP_DIR dir;
	const std::string path = dir.File("2027-1-5.Log");
	WriteWholeFile(path, "2027/01/05 10:00:00\tIoT application\tAlert\tApplication starting up\n"
	                     "2027/01/05 10:00:01\tA\tB\n"
	                     "2027/01/05 10:00:02\tA\tB\tC\tD\n"
	                     "\tno\ttime\there\n");
	LOG_WIN view;
	view.SetColumns("Ferrowick", true);
	view.LoadLog(path);
	ASSERT_EQ(view.RowCount(), 2);
	EXPECT_EQ(view.Cell(1, 3), "C\tD");
	EXPECT_EQ(view.FileName(), "2027-1-5.Log");
	EXPECT_EQ(view.Folder(), dir.Path());
	view.LoadLog(dir.File("missing.Log"));
	EXPECT_EQ(view.RowCount(), 2);
}

// Time stamps in the log's own form are kept as packed digits, any other text as it is
// (lines of loaded files): each reads back as given and sorts as its text does.
TEST(LogWin, TimeStampsOfAnyFormReadBackAndSortAsTheirTexts)
{
	const std::vector<std::string> times = {"2027/01/05 10:00:00",
	                                        "2027/01/05 09:59:59",
	                                        "2027/1/5 9:00",
	                                        "0000/00/00 00:00:00",
	                                        "9999/99/99 99:99:99",
	                                        "2027/01/05 10:00:0x",
	                                        "",
	                                        "2027/01/05T10:00:00",
	                                        "2027/01/05 10:00:00",
	                                        "2026/12/31 23:59:59",
	                                        "2027/01/05 10:00:00 ",
	                                        "yesterday"};
	LOG_MODEL model;
	model.SetShowSource(true);
	for(size_t i = 0; i < times.size(); ++i)
		model.Append(times[i], "s", "t", std::to_string(i));
	for(size_t i = 0; i < times.size(); ++i)
		EXPECT_EQ(model.Field(static_cast<int>(i), 0), times[i]) << "row " << i;

	for(const bool descending : {false, true}) {
		SCOPED_TRACE(descending ? "descending" : "ascending");
		std::vector<size_t> expected(times.size());
		for(size_t i = 0; i < expected.size(); ++i)
			expected[i] = i;
		std::stable_sort(expected.begin(), expected.end(),
		                 [&](size_t a, size_t b) { return descending ? times[b] < times[a] : times[a] < times[b]; });
		model.Sort(0, descending);
		for(size_t r = 0; r < expected.size(); ++r) {
			EXPECT_EQ(model.Field(static_cast<int>(r), 3), std::to_string(expected[r])) << "row " << r;
			EXPECT_EQ(model.Entry(static_cast<int>(r)).Time, times[expected[r]]) << "row " << r;
		}
	}
}

TEST(LogWin, ExportAfterASortWritesTheShownOrder)
{
	LOG_FIXTURE f;
	f.log.AddLine("IoT application", "Alert", "Application starting up");
	f.clock.SetLocal(At(2027, 1, 1, 0, 0, 0));
	f.log.AddLine("Hall", "Event", "open");
	f.log.AddLine("Attic", "Notice", "");

	const std::string path = f.dir.File("Log.txt");
	ASSERT_TRUE(f.log.ExportTo(path, '$', '%'));
	EXPECT_EQ(ReadWholeFile(path), "2026/12/31 23:59:59$IoT application$Alert$Application starting up%"
	                               "2027/01/01 00:00:00$Hall$Event$open%"
	                               "2027/01/01 00:00:00$Attic$Notice$%");

	f.log.SortBy(1, false); // Source, ascending
	ASSERT_TRUE(f.log.ExportTo(path, ',', '\n'));
	EXPECT_EQ(ReadWholeFile(path), "2027/01/01 00:00:00,Attic,Notice,\n"
	                               "2027/01/01 00:00:00,Hall,Event,open\n"
	                               "2026/12/31 23:59:59,IoT application,Alert,Application starting up\n");
	f.log.SortBy(0, true); // newest first; equal times keep their order
	EXPECT_EQ(f.log.Cell(0, 1), "Attic");
	EXPECT_EQ(f.log.Cell(2, 1), "IoT application");
	f.log.SortBy(-1, false); // no sort column: back to time order
	EXPECT_EQ(f.log.SortColumn(), 0);
	EXPECT_FALSE(f.log.SortDescending());
	EXPECT_EQ(f.log.Cell(0, 1), "IoT application");
}

TEST(LogWin, ListKeepsTheNewestRowsOnly)
{
	LOG_FIXTURE f;
	const int kMaxLogRows = 20'000; // the real limit works the same way, only later
	f.log.Model().SetMaxRows(kMaxLogRows);
	for(int i = 0; i < kMaxLogRows + 1500; ++i)
		f.log.Model().Append("t", "s", "y", std::to_string(i));
	EXPECT_LE(f.log.RowCount(), kMaxLogRows);
	EXPECT_GE(f.log.RowCount(), kMaxLogRows - 1000);
	EXPECT_EQ(f.log.Cell(f.log.RowCount() - 1, 3).toStdString(), std::to_string(kMaxLogRows + 1499));
	const int firstKept = std::stoi(f.log.Cell(0, 3).toStdString());
	EXPECT_EQ(firstKept, kMaxLogRows + 1500 - f.log.RowCount());

	// Sorted, the oldest rows still go first wherever they stand.
	f.log.SortBy(3, true);
	for(int i = 0; i < 1000; ++i)
		f.log.Model().Append("t", "s", "y", "z");
	EXPECT_LE(f.log.RowCount(), kMaxLogRows);
	bool oldestGone = true;
	for(int r = 0; r < f.log.RowCount(); ++r)
		oldestGone = oldestGone && f.log.Cell(r, 3).toStdString() != std::to_string(firstKept);
	EXPECT_TRUE(oldestGone);
}

// A hidden list's row header leaves the rows alone (dropping rows would cost it a pass over
// all of them) and learns them when the list shows: the rows are then placed as in a list
// that stayed shown, and hiding and showing leaves nothing behind.
TEST(LogWin, AListHiddenWhileRowsComeAndGoPlacesThemOnceShown)
{
	LOG_FIXTURE f;
	f.log.Model().SetMaxRows(5'000);
	f.log.resize(600, 300);
	f.log.show();
	QCoreApplication::processEvents();
	const qsizetype selectionModels = f.log.findChildren<QItemSelectionModel*>().size();
	int next = 0;
	for(int round = 0; round < 3; ++round) {
		SCOPED_TRACE(round);
		f.log.hide();
		for(int i = 0; i < 4'000; ++i, ++next) {
			f.log.AddLine("s", "t", std::to_string(next));
			if(i % 100 == 0)
				QCoreApplication::processEvents();
		}
		QCoreApplication::processEvents();
		// Full, the list dropped its oldest rows while hidden.
		const int rows = f.log.RowCount();
		ASSERT_EQ(f.log.Model().rowCount(), rows);
		ASSERT_EQ(f.log.Cell(rows - 1, 3), QString::number(next - 1));
		f.log.show();
		QCoreApplication::processEvents();
		EXPECT_EQ(f.log.verticalHeader()->count(), rows);
		for(const int row : {0, rows / 2, rows - 1}) {
			const QModelIndex index = f.log.Model().index(row, 3);
			f.log.scrollTo(index);
			const QRect place = f.log.visualRect(index);
			ASSERT_TRUE(f.log.viewport()->rect().contains(place.center())) << "row " << row;
			EXPECT_EQ(f.log.rowAt(place.center().y()), row);
			EXPECT_EQ(f.log.indexAt(place.center()).data().toString(), QString::number(next - rows + row));
		}
		EXPECT_EQ(f.log.currentIndex().row(), rows - 1);
	}
	EXPECT_EQ(f.log.findChildren<QItemSelectionModel*>().size(), selectionModels);
}

TEST(LogWin, AFullListDropsAtMostAHundredthOfItsRowsAtOnce)
{
	// A small list still drops its rows in batches of a thousand; one of a thousand rows or
	// fewer drops them all and starts again.
	const struct {
		int maxRows;
		int fewestKept;
	} lists[] = {{500, 1}, {5'000, 4'001}, {300'000, 297'001}};
	for(const auto& l : lists) {
		SCOPED_TRACE(l.maxRows);
		LOG_MODEL model;
		model.SetMaxRows(l.maxRows);
		for(int i = 0; i <= l.maxRows; ++i)
			model.Append("t", "", "y", std::to_string(i));
		EXPECT_EQ(model.Rows(), l.fewestKept);
		model.Flush();
		EXPECT_EQ(model.rowCount(), l.fewestKept);
		EXPECT_EQ(model.Field(0, 2), std::to_string(l.maxRows + 1 - l.fewestKept));
		model.Append("t", "", "y", "next");
		EXPECT_EQ(model.Field(model.Rows() - 1, 2), "next");
	}
}

TEST(LogWin, DroppingRowsKeepsTheTextsOfTheRowsLeft)
{
	// Long messages fill a text block every few dozen rows: dropping the oldest rows frees
	// whole blocks while the rows left still read theirs.
	auto message = [](int i) { return std::string(3000 + i % 7, static_cast<char>('a' + i % 26)) + std::to_string(i); };
	auto numberOf = [](std::string_view text) {
		return std::stoi(std::string(text.substr(text.find_first_of("0123456789"))));
	};
	LOG_MODEL model;
	model.SetShowSource(true);
	model.SetMaxRows(2000);
	for(int i = 0; i < 5000; ++i)
		model.Append("t", "s", "y", message(i));
	ASSERT_GE(model.Rows(), 1000);
	for(int r = 0; r < model.Rows(); ++r)
		ASSERT_EQ(model.Field(r, 3), message(5000 - model.Rows() + r)) << "row " << r;

	// Sorted, the dropped rows are spread over the list and over the blocks.
	model.Sort(3, true);
	for(int i = 5000; i < 6500; ++i)
		model.Append("t", "s", "y", message(i));
	ASSERT_LE(model.Rows(), 2000);
	for(int r = 0; r < model.Rows(); ++r) {
		const int n = numberOf(model.Field(r, 3));
		ASSERT_GE(n, 6500 - model.Rows()) << "row " << r;
		ASSERT_EQ(model.Field(r, 3), message(n)) << "row " << r;
		ASSERT_EQ(model.Entry(r), (LOG_ENTRY{"t", "s", "y", message(n)}));
	}
	model.Clear();
	model.Append("2027/01/05 10:00:00", "", "Event", "after clear");
	EXPECT_EQ(model.ExportText('|', '\n'), "2027/01/05 10:00:00||Event|after clear\n");
}

TEST(LogWin, AFullListWritesNewTextsOverFreedBlocksOnly)
{
	// Texts of about 1.5 KB: a text block holds some 1,400 rows, and a list of 3,000 rows
	// frees a block every few drops; new rows take freed blocks again. Every row left must
	// still read its own text, in arrival order and sorted.
	auto message = [](int i) {
		return std::to_string(i) + std::string(1500 + i % 11, static_cast<char>('a' + i % 26));
	};
	auto numberOf = [](std::string_view text) {
		return std::stoi(std::string(text.substr(0, text.find_first_not_of("0123456789"))));
	};
	LOG_MODEL model;
	model.SetShowSource(true);
	model.SetMaxRows(3000);
	for(int i = 0; i < 20000; ++i)
		model.Append("t", std::to_string(i % 3), "y", message(i));
	ASSERT_GE(model.Rows(), 2000);
	for(int r = 0; r < model.Rows(); ++r) {
		const int n = 20000 - model.Rows() + r;
		ASSERT_EQ(model.Field(r, 3), message(n)) << "row " << r;
		ASSERT_EQ(model.Field(r, 1), std::to_string(n % 3)) << "row " << r;
	}

	model.Sort(3, false);
	for(int i = 20000; i < 30000; ++i)
		model.Append("t", std::to_string(i % 3), "y", message(i));
	ASSERT_LE(model.Rows(), 3000);
	for(int r = 0; r < model.Rows(); ++r) {
		const int n = numberOf(model.Field(r, 3));
		ASSERT_GE(n, 30000 - model.Rows()) << "row " << r;
		ASSERT_EQ(model.Entry(r), (LOG_ENTRY{"t", std::to_string(n % 3), "y", message(n)})) << "row " << r;
	}
	const std::string text = model.ExportText('|', '\n');
	EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), model.Rows());
}

} // namespace
