#include "eventlog/log_file.h"

#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

LOCAL_TIME Date(int year, int month, int day)
{
	LOCAL_TIME t;
	t.year = year;
	t.month = month;
	t.day = day;
	t.hour = 23;
	t.minute = 59;
	t.second = 58;
	return t;
}

TEST(LogFileName, FollowsThePeriod)
{
	struct CASE {
		int period;
		LOCAL_TIME date;
		const char* name;
	};
	const CASE cases[] = {
	    {kLogDaily, Date(2027, 1, 5), "/cfg/logs/2027-1-5.Log"},
	    {kLogDaily, Date(2026, 12, 31), "/cfg/logs/2026-12-31.Log"},
	    {kLogWeekly, Date(2027, 1, 5), "/cfg/logs/2027-1-3.Log"},
	    // Tuesday 1 December 2026: the week began in November.
	    {kLogWeekly, Date(2026, 12, 1), "/cfg/logs/2026-11-29.Log"},
	    // Saturday 2 January 2027: the week began in the year before.
	    {kLogWeekly, Date(2027, 1, 2), "/cfg/logs/2026-12-27.Log"},
	    // A Sunday names its own week.
	    {kLogWeekly, Date(2026, 11, 29), "/cfg/logs/2026-11-29.Log"},
	    {kLogWeekly, Date(2024, 3, 1), "/cfg/logs/2024-2-25.Log"},
	    {kLogMonthly, Date(2027, 1, 5), "/cfg/logs/2027-1.Log"},
	    {kLogYearly, Date(2027, 1, 5), "/cfg/logs/2027.Log"},
	    {7, Date(2027, 1, 5), "/cfg/logs.Log"},
	    {-1, Date(2027, 1, 5), "/cfg/logs.Log"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(LogFileName("/cfg/logs", c.period, c.date), c.name);
	}
	EXPECT_EQ(LogTimeText(Date(2027, 1, 5)), "2027/01/05 23:59:58");
}

TEST(LogTimeText, PadsEveryFieldWithZeros)
{
	auto at = [](int year, int month, int day, int hour, int minute, int second) {
		LOCAL_TIME t = Date(year, month, day);
		t.hour = hour;
		t.minute = minute;
		t.second = second;
		return t;
	};
	struct CASE {
		LOCAL_TIME time;
		const char* text;
	};
	const CASE cases[] = {
	    {at(2027, 1, 5, 0, 0, 0), "2027/01/05 00:00:00"},
	    {at(2000, 12, 28, 20, 58, 58), "2000/12/28 20:58:58"},
	    {at(1999, 10, 31, 9, 7, 3), "1999/10/31 09:07:03"},
	    {at(987, 6, 1, 10, 10, 10), "0987/06/01 10:10:10"},
	    {at(5, 1, 1, 1, 1, 1), "0005/01/01 01:01:01"},
	    // Values outside the usual widths are written in full, as printf writes them.
	    {at(12345, 1, 1, 0, 0, 0), "12345/01/01 00:00:00"},
	    {at(2027, 1, 5, 100, 0, 0), "2027/01/05 100:00:00"},
	    {at(-1, 1, 1, 0, 0, -1), "-001/01/01 00:00:-1"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(LogTimeText(c.time), c.text);
	}
}

TEST(LogFileLine, SplitsBackIntoItsFields)
{
	const std::string_view noSource;
	const std::string_view source = "IoT application";
	EXPECT_EQ(LogFileLine("t", &source, "Alert", "up"), "t\tIoT application\tAlert\tup\n");
	// Empty fields keep their separators.
	EXPECT_EQ(LogFileLine("t", &noSource, "", ""), "t\t\t\t\n");
	EXPECT_EQ(LogFileLine("t", nullptr, "Alert", "up"), "t\tAlert\tup\n");

	struct CASE {
		const char* line;
		bool withSource;
		std::optional<LOG_ENTRY> entry;
	};
	const CASE cases[] = {
	    {"t\ts\ty\tm", true, LOG_ENTRY{"t", "s", "y", "m"}},
	    {"t\tA\tB\tC\tD", true, LOG_ENTRY{"t", "A", "B", "C\tD"}},
	    {"t\t\t\t", true, LOG_ENTRY{"t", "", "", ""}},
	    {"t\ts\ty", true, std::nullopt},
	    {"\ts\ty\tm", true, std::nullopt},
	    {"", true, std::nullopt},
	    {"t\ty\tm\tn", false, LOG_ENTRY{"t", "", "y", "m\tn"}},
	    {"t\ty", false, std::nullopt},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.line);
		EXPECT_EQ(SplitLogLine(c.line, c.withSource), c.entry);
	}
}

TEST(LogFile, WritesLinesThatReadBackAsWritten)
{
	TEMP_DIR dir;
	const std::string path = dir.File("2027-1-5.Log");
	const std::string_view app = "IoT application", device = "Kitchen [10.0.0.7]", empty;
	{
		LOG_FILE file;
		ASSERT_TRUE(file.Open(path));
		file.Write(LogFileLine("2027/01/05 10:00:00", &app, "Alert", "Application starting up"));
		file.Write(LogFileLine("2027/01/05 10:00:01", &empty, "", ""));
		file.Write(LogFileLine("2027/01/05 10:00:02", &device, "Event", "Température 21,5 °C ✓"));
		// A hostile message must not forge a field or a line.
		file.Write(LogFileLine("2027/01/05 10:00:03", &device, "Ev\tent",
		                       "x\tforged\r\n2027/01/05 10:00:04\tIoT application\tAlert\tfake"));
		// Flushed per line: another reader sees everything before Close.
		const std::vector<LOG_ENTRY> rows = ReadLogLines(ReadWholeFile(path), true);
		ASSERT_EQ(rows.size(), 4u);
		EXPECT_EQ(rows[0], (LOG_ENTRY{"2027/01/05 10:00:00", "IoT application", "Alert", "Application starting up"}));
		EXPECT_EQ(rows[1], (LOG_ENTRY{"2027/01/05 10:00:01", "", "", ""}));
		EXPECT_EQ(rows[2].Data, "Température 21,5 °C ✓");
		EXPECT_EQ(rows[3], (LOG_ENTRY{"2027/01/05 10:00:03", "Kitchen [10.0.0.7]", "Ev ent",
		                              "x forged  2027/01/05 10:00:04 IoT application Alert fake"}));
	}
	// Reopening appends.
	LOG_FILE again;
	ASSERT_TRUE(again.Open(path));
	again.Write(LogFileLine("2027/01/05 11:00:00", &app, "Alert", "again"));
	again.Close();
	again.Write("dropped\n");
	EXPECT_EQ(ReadLogLines(ReadWholeFile(path), true).size(), 5u);
}

TEST(LogFile, ReadsForeignLineEndsAndSkipsBrokenLines)
{
	const std::vector<LOG_ENTRY> rows = ReadLogLines("a\tb\tc\td\r\nbroken line\n\tno\ttime\there\ne\tf\tg\th", true);
	ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0].Data, "d");
	EXPECT_EQ(rows[1].Data, "h");
}

TEST(LogFile, UnopenableFileLeavesItClosed)
{
	LOG_FILE file;
	EXPECT_FALSE(file.Open("/nonexistent-folder/x.Log"));
	EXPECT_FALSE(file.IsOpen());
	file.Write("nothing\n");
}

// A file's size on disk.
size_t FileSize(const std::string& path)
{
	struct stat st {};
	return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

TEST(LogFile, ZeroTailOfAnOlderRunIsCutAtTheNextOpen)
{
	TEMP_DIR dir;
	const std::string path = dir.File("2027-1-5.Log");
	{
		LOG_FILE file;
		ASSERT_TRUE(file.Open(path));
		file.Write("one\n");
		// While open the file holds the written line and nothing after it.
		EXPECT_EQ(FileSize(path), 4u);
		file.Close();
		EXPECT_EQ(ReadWholeFile(path), "one\n");
	}
	{
		// What an older run killed before closing left: lines, a line cut off, then zero bytes.
		std::ofstream crashed(path, std::ios::binary | std::ios::app);
		crashed << "two\n"
		        << "thr" << std::string(70000, '\0');
	}
	LOG_FILE file;
	ASSERT_TRUE(file.Open(path));
	EXPECT_EQ(FileSize(path), 8u) << "the tail and the cut line go at the open";
	file.Write("three\n");
	file.Close();
	EXPECT_EQ(ReadWholeFile(path), "one\ntwo\nthree\n");

	// A tail right after a whole line, and a file of zero bytes only.
	struct CASE {
		const char* name;
		std::string before, after;
	} cases[] = {
	    {"after a whole line", std::string("a\n\0\0", 4), "a\n"},
	    {"nothing but zeros", std::string(3, '\0'), ""},
	    {"no tail", "a\nb\n", "a\nb\n"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WriteWholeFile(path, c.before);
		ASSERT_TRUE(file.Open(path));
		file.Close();
		EXPECT_EQ(ReadWholeFile(path), c.after);
	}
}

TEST(LogFile, LinesGoOnWholeAcrossManyGrowthSteps)
{
	// Lines longer than a growth step and many short ones: every byte lands in order.
	TEMP_DIR dir;
	const std::string path = dir.File("big.Log");
	std::string expected;
	LOG_FILE file;
	ASSERT_TRUE(file.Open(path));
	const std::string longLine = std::string(3u << 20, 'x') + "\n";
	file.Write(longLine);
	expected += longLine;
	for(int i = 0; i < 20000; ++i) {
		const std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.') + "\n";
		file.Write(line);
		expected += line;
	}
	EXPECT_TRUE(ReadWholeFile(path) == expected) << "readable while open";
	file.Close();
	EXPECT_TRUE(ReadWholeFile(path) == expected);
}

// Checks that `text` is a log file of whole lines: no zero byte, an LF at the end, every
// line splits into its four fields.
void ExpectWholeLines(const std::string& text, const std::string& name)
{
	SCOPED_TRACE(name);
	EXPECT_EQ(text.find('\0'), std::string::npos);
	if(text.empty())
		return;
	EXPECT_EQ(text.back(), '\n');
	std::istringstream in(text);
	for(std::string line; std::getline(in, line);)
		EXPECT_TRUE(SplitLogLine(line, true)) << line;
}

TEST(LogFile, TruncatedOrRotatedFileIsWrittenOnWithWholeLines)
{
	// What a log rotation or a user does to the file under the running log.
	struct CASE {
		const char* name;
		void (*rotate)(const std::string& path);
		// The file the rotation moved the earlier lines to, if any.
		const char* rotated;
		// Whether the rotated file, not the file under the old name, takes the later lines.
		bool laterLinesFollowTheRotatedFile;
	};
	const CASE cases[] = {
	    {"truncate -s 0", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, nullptr, false},
	    {"copytruncate",
	     [](const std::string& path) {
		     WriteWholeFile(path + ".1", ReadWholeFile(path));
		     ASSERT_EQ(::truncate(path.c_str(), 0), 0);
	     },
	     ".1", false},
	    {"rename and a new file",
	     [](const std::string& path) {
		     ASSERT_EQ(::rename(path.c_str(), (path + ".1").c_str()), 0);
		     WriteWholeFile(path, "");
	     },
	     ".1", true},
	};
	const std::string_view source = "Kitchen";
	auto line = [&](int i) {
		return LogFileLine("2027/01/05 10:00:00", &source, "Event", "line " + std::to_string(i));
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		TEMP_DIR dir;
		const std::string path = dir.File("2027-1-5.Log");
		std::string before, after;
		LOG_FILE file;
		ASSERT_TRUE(file.Open(path));
		for(int i = 0; i < 1000; ++i) {
			before += line(i);
			file.Write(line(i));
		}
		c.rotate(path);
		for(int i = 1000; i < 1100; ++i) {
			after += line(i);
			file.Write(line(i));
		}
		const std::string text = ReadWholeFile(path);
		if(c.laterLinesFollowTheRotatedFile) {
			EXPECT_EQ(text, "") << "the new file is the rotation's own";
			EXPECT_TRUE(ReadWholeFile(path + c.rotated) == before + after);
		}
		else {
			EXPECT_TRUE(text == after) << text.size() << " bytes, " << after.size() << " expected";
			if(c.rotated) {
				EXPECT_TRUE(ReadWholeFile(path + c.rotated) == before);
			}
		}
		ExpectWholeLines(text, path);
		if(c.rotated)
			ExpectWholeLines(ReadWholeFile(path + c.rotated), path + c.rotated);
		file.Close();
		EXPECT_TRUE(ReadWholeFile(path) == text) << "closing changes nothing";
	}
}

TEST(LogFile, KilledProcessKeepsEveryLineWhoseWriteReturned)
{
	TEMP_DIR dir;
	const std::string path = dir.File("killed.Log");
	int report[2];
	ASSERT_EQ(::pipe(report), 0);
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if(child == 0) {
		// Logs a burst of lines and reports each one that Write returned from.
		::close(report[0]);
		LOG_FILE file;
		if(!file.Open(path))
			::_exit(1);
		const std::string_view source = "Kitchen";
		for(std::uint32_t i = 1; i < 50'000'000; ++i) {
			file.Write(LogFileLine("2027/01/05 10:00:00", &source, "Event", "line " + std::to_string(i)));
			if(::write(report[1], &i, sizeof i) != sizeof i)
				::_exit(2);
		}
		::_exit(0);
	}
	::close(report[1]);
	std::uint32_t returned = 0, n = 0;
	while(returned < 30000 && ::read(report[0], &n, sizeof n) == sizeof n)
		returned = n;
	ASSERT_EQ(::kill(child, SIGKILL), 0);
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFSIGNALED(status));
	// Reports already in the pipe count too.
	while(::read(report[0], &n, sizeof n) == sizeof n)
		returned = n;
	::close(report[0]);
	ASSERT_GE(returned, 30000u);

	const std::vector<LOG_ENTRY> rows = ReadLogLines(ReadWholeFile(path), true);
	ASSERT_GE(rows.size(), returned);
	for(std::uint32_t i = 0; i < returned; ++i)
		ASSERT_EQ(rows[i].Data, "line " + std::to_string(i + 1)) << i;
	// Without a repair: the file the killed process left holds whole lines only.
	const std::string text = ReadWholeFile(path);
	EXPECT_EQ(text.find('\0'), std::string::npos);
	EXPECT_EQ(text.back(), '\n');
	LOG_FILE reopened;
	ASSERT_TRUE(reopened.Open(path));
	reopened.Close();
	EXPECT_TRUE(ReadWholeFile(path) == text);
}

} // namespace
