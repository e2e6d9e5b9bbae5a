/*
 * Runs an event log file on a pinned clock in a temporary folder and reads the results back from
 * disk. The tests check which dated file a line lands in when the period or the day changes, and
 * when a write reaches the disk at all. Text is read while the log is still open, so a line must
 * be on disk once Write returns.
 */
#include "eventlog/event_log_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

// Noon of that day.
LOCAL_TIME Day(int year, int month, int day)
{
	return {year, month, day, 12};
}

// A log file on a pinned clock in a fresh configuration folder.
struct LOG {
	TEMP_DIR dir;
	FAKE_CLOCK clock;
	// Declared after the clock because it is constructed from it.
	EVENT_LOG_FILE file{clock};

	LOG()
	{
		clock.SetLocal(Day(2027, 1, 4));
		file.SetFolder(dir.Path());
	}
	// The lines of a log file, open or closed.
	std::string Text(const std::string& name) const { return ReadWholeFile(dir.Path() + "/logs/" + name); }
};

TEST(EventLogFile, APeriodChosenWhileRunningTakesOverAtTheNextDay)
{
	LOG log;
	ASSERT_TRUE(log.file.Open());
	log.file.Write("a\n");
	log.file.Period = kLogMonthly;
	EXPECT_EQ(log.file.LogFileName(), log.dir.Path() + "/logs/2027-1.Log") << "the name follows the period at once";
	log.file.Write("b\n");
	EXPECT_EQ(log.Text("2027-1-4.Log"), "a\nb\n") << "the open file stays until the day changes";

	// No Open or Reopen here: the Write itself must notice the new day and switch to the monthly
	// file.
	log.clock.SetLocal(Day(2027, 1, 5));
	log.file.Write("c\n");
	EXPECT_EQ(log.file.FileName(), log.dir.Path() + "/logs/2027-1.Log");
	EXPECT_EQ(log.Text("2027-1.Log"), "c\n");

	// The event's own date decides, not the clock's at the time of writing.
	log.file.Write("d\n", Day(2027, 2, 1));
	EXPECT_EQ(log.Text("2027-2.Log"), "d\n");
}

TEST(EventLogFile, WritesOnlyBetweenOpenAndCloseAndAppendsOnReopening)
{
	LOG log;
	log.file.Write("before\n");
	EXPECT_FALSE(std::filesystem::exists(log.dir.Path() + "/logs")) << "no folder before the first file";
	ASSERT_TRUE(log.file.Open());
	log.file.Write("one\n");
	log.file.Close();
	log.file.Write("closed\n");
	log.clock.SetLocal(Day(2027, 1, 5));
	log.file.Write("closed, next day\n");
	EXPECT_FALSE(std::filesystem::exists(log.dir.Path() + "/logs/2027-1-5.Log"));

	log.clock.SetLocal(Day(2027, 1, 4));
	ASSERT_TRUE(log.file.Open());
	// Reopening an open log must keep "one" in place, so that "two" follows it.
	log.file.Reopen();
	log.file.Write("two\n");
	EXPECT_EQ(log.Text("2027-1-4.Log"), "one\ntwo\n");

	// The parent folder missing/cfg does not exist, so Open fails, yet FileName still names the
	// intended path.
	EVENT_LOG_FILE lost(log.clock);
	lost.SetFolder(log.dir.File("missing/cfg"));
	EXPECT_FALSE(lost.Open());
	lost.Write("nowhere\n");
	EXPECT_EQ(lost.FileName(), log.dir.File("missing/cfg") + "/logs/2027-1-4.Log");
	EXPECT_FALSE(std::filesystem::exists(lost.FileName()));
}

} // namespace
