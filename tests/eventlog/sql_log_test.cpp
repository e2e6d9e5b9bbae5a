/*
 * Tests the SQL log from the cutting of texts and the stored settings to the worker that hands
 * queued rows to a database backend. Two fake backends replace the database: one holds its inserts
 * while a gate is shut, the other answers from a script. Each records what it receives in a struct
 * that the test shares under a mutex. A worker test connects, inserts rows, waits until the log is
 * idle and then compares the recorded rows, connections and failure reports.
 */
#include "base/json_tree.h"
#include "eventlog/sql_log.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "eventlog/sql_worker.h"
#include "security/crypto/secret_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

TEST(SqlRow, TextsAreCutToTheirColumnsOnCharacterBoundaries)
{
	// The width counts characters, not bytes. The text of 19 letters and two two-byte characters
	// has 21 characters in 23 bytes; cut to 20 characters it keeps 21 bytes.
	struct CASE {
		const char* name;
		std::string text;
		std::size_t width;
		std::string expected;
	} cases[] = {
	    {"shorter", "Alert", 20, "Alert"},
	    {"exactly the width", std::string(20, 's'), 20, std::string(20, 's')},
	    {"25 characters", "abcdefghijklmnopqrstuvwxy", 20, "abcdefghijklmnopqrst"},
	    {"two-byte characters count once", std::string(19, 'a') + "\xC3\xA9\xC3\xA9", 20,
	     std::string(19, 'a') + "\xC3\xA9"},
	    {"a four-byte character is kept whole", "\xF0\x9F\x94\xA5x", 1, "\xF0\x9F\x94\xA5"},
	    {"empty", "", 20, ""},
	};
	for(const CASE& c : cases)
		EXPECT_EQ(SqlCut(c.text, c.width), c.expected) << c.name;

	const LOCAL_TIME when{.year = 2027, .month = 1, .day = 5, .hour = 7, .minute = 8, .second = 9, .weekday = 2};
	// Each text is five characters longer than its column: 25 against 20 for source and type, 205
	// against 200 for the message.
	const SQL_ROW row = MakeSqlRow(when, "abcdefghijklmnopqrstuvwxy", std::string(25, 't'), std::string(205, 'm'));
	EXPECT_EQ(row.Date, "2027-01-05");
	EXPECT_EQ(row.Time, "2027-01-05 07:08:09");
	EXPECT_EQ(row.Source, "abcdefghijklmnopqrst");
	EXPECT_EQ(row.Type, std::string(20, 't'));
	EXPECT_EQ(row.Message, std::string(200, 'm'));
}

TEST(SqlCfg, PasswordIsStoredProtectedAndAClearOneIsStillRead)
{
	TEMP_DIR dir;
	// The folder is set by a free function, not on the log, so it would outlast this test's
	// objects; the last line of the test resets it.
	SetSecretStoreFolder(dir.Path());
	SQL_LOG log;
	log.Cfg = SQL_CFG{.Type = kSqlMySql,
	                  .DataBase = "iot",
	                  .Host = "db.example",
	                  .User = "logger",
	                  .Pwd = "s3cret!",
	                  .PwdUnread = {}};
	Json out;
	JsonIO writer = JsonIO::Writer(out);
	log.Jsonize(writer);
	const std::string stored = out["Cfg"]["Pwd"].get<std::string>();
	// Searching backwards from position 0 can match only at the start, so this checks the prefix.
	EXPECT_EQ(stored.rfind("prot1:", 0), 0u) << stored;
	EXPECT_EQ(stored.find("s3cret!"), std::string::npos);
	std::vector<std::string> keys;
	for(auto it = out["Cfg"].begin(); it != out["Cfg"].end(); ++it)
		keys.push_back(it.key());
	// The list is compared in order, and the empty PwdUnread must add no key of its own.
	EXPECT_EQ(keys, (std::vector<std::string>{"Type", "DataBase", "Host", "User", "Pwd"}));

	// Both the protected text just written and the clear password must load into the same
	// settings.
	for(const std::string& pwd : {stored, std::string("s3cret!")}) {
		Json in = out;
		in["Cfg"]["Pwd"] = pwd;
		SQL_LOG again;
		JsonIO reader = JsonIO::Reader(in);
		again.Jsonize(reader);
		EXPECT_EQ(again.Cfg, log.Cfg) << pwd;
	}
	SetSecretStoreFolder({});
}

// A database that takes rows only while the test lets it, as a stalled server would.
struct GATED_DB {
	// Guards the fields below, which are shared by the test and the thread that calls the backend.
	std::mutex mutex;
	std::condition_variable opened;
	bool open = true;
	bool failOpen = false;
	int stalled = 0; // inserts that found the database stalled
	std::vector<SQL_CFG> connects;
	std::vector<std::string> messages;
	std::vector<std::string> failures;
};

class GATED_BACKEND : public SQL_BACKEND {
public:
	explicit GATED_BACKEND(GATED_DB& db) : db_(db) {}
	// Records the settings before answering, so a refused connection counts in connects too. The
	// failure text is filled in either way; only the return value tells success.
	bool Open(const SQL_CFG& cfg, std::string& failure) override
	{
		std::lock_guard lock(db_.mutex);
		db_.connects.push_back(cfg);
		failure = "no server for " + cfg.DataBase;
		return !db_.failOpen;
	}
	SQL_STORED Insert(const SQL_ROW* rows, std::size_t count) override
	{
		std::unique_lock lock(db_.mutex);
		// Counted under the lock before the wait, so a test that sees the new count knows this
		// insert is being held.
		if(!db_.open)
			++db_.stalled;
		// The wait releases the mutex, which Gate and Stalled need while the insert hangs.
		db_.opened.wait(lock, [this] { return db_.open; });
		for(std::size_t i = 0; i < count; ++i)
			db_.messages.push_back(rows[i].Message);
		return SQL_STORED{.rows = count, .locked = false, .error = {}};
	}

private:
	GATED_DB& db_;
};

struct SQL_LOG_FIXTURE {
	// Comes before the log so that it is destroyed after it: the backends and the failure callback
	// refer to it.
	GATED_DB db;
	SQL_LOG log;

	explicit SQL_LOG_FIXTURE(std::size_t queueRows) : log(queueRows)
	{
		log.Cfg.Type = kSqlSqlite;
		log.Cfg.DataBase = "first";
		// The callback locks the database's mutex, so a backend must not report through it while
		// holding that lock; it returns its failure text instead.
		log.SetBackend([this] { return std::make_unique<GATED_BACKEND>(db); },
		               [this](const std::string& failure) {
			               std::lock_guard lock(db.mutex);
			               db.failures.push_back(failure);
		               });
	}
	void Gate(bool open)
	{
		{
			std::lock_guard lock(db.mutex);
			db.open = open;
		}
		db.opened.notify_all();
	}
	std::vector<std::string> Messages()
	{
		std::lock_guard lock(db.mutex);
		return db.messages;
	}
	int Stalled()
	{
		std::lock_guard lock(db.mutex);
		return db.stalled;
	}
	// True means that the log reports dropped rows, not that the row was stored. False also comes
	// back for a row that is never queued.
	bool Insert(const std::string& message) { return log.Insert("IoT application", "Event", message, LOCAL_TIME{}); }
};

TEST(SqlWorker, AStalledDatabaseCostsTheOldestRowsReportedOnceNeverTheCaller)
{
	SQL_LOG_FIXTURE f(4);
	f.log.Connect();
	f.Gate(false);
	EXPECT_FALSE(f.Insert("taken by the stalled insert"));
	// The worker now hangs in the database with the first row; four more fill the queue.
	ASSERT_TRUE(WaitUntil([&] { return f.Stalled() == 1; }, 5s));
	for(int i = 1; i <= 4; ++i)
		EXPECT_FALSE(f.Insert("row " + std::to_string(i)));
	std::vector<bool> reports;
	// The queue holds four rows, so row 5 pushes out row 1 and gives the one report. Rows 6 to 9
	// push out rows 2 to 5, which makes five drops and leaves rows 6 to 9 waiting.
	for(int i = 5; i <= 9; ++i)
		reports.push_back(f.Insert("row " + std::to_string(i)));
	EXPECT_EQ(reports, (std::vector<bool>{true, false, false, false, false})) << "the drop is reported once";
	f.Gate(true);
	ASSERT_TRUE(WaitUntil([&] { return f.log.Idle(); }, 5s));
	const std::vector<std::string> messages = f.Messages();
	EXPECT_EQ(messages, (std::vector<std::string>{"taken by the stalled insert", "row 6", "row 7", "row 8", "row 9"}));
	EXPECT_EQ(f.log.Dropped(), 5u);

	// A new connection resets the report.
	f.log.Connect();
	f.Gate(false);
	EXPECT_FALSE(f.Insert("stalls again"));
	ASSERT_TRUE(WaitUntil([&] { return f.Stalled() == 2; }, 5s));
	// Insert stands left of the ||, so all ten rows are sent even after the report has come.
	bool reported = false;
	for(int i = 0; i < 10; ++i)
		reported = f.Insert("again " + std::to_string(i)) || reported;
	EXPECT_TRUE(reported);
	// The gate must open before the fixture goes, or the worker would still hang in the insert
	// while the log is destroyed.
	f.Gate(true);
}

TEST(SqlWorker, ConnectionsFollowTheQueueAndAFailedOneTakesNoRows)
{
	SQL_LOG_FIXTURE f(100);
	f.db.failOpen = true;
	f.log.Connect();
	EXPECT_FALSE(f.Insert("lost: no session"));
	ASSERT_TRUE(WaitUntil([&] { return f.log.Idle(); }, 5s));
	{
		std::lock_guard lock(f.db.mutex);
		EXPECT_EQ(f.db.failures, (std::vector<std::string>{"no server for first"}));
		f.db.failOpen = false;
	}
	f.log.Cfg.DataBase = "second";
	f.log.Connect();
	f.Insert("kept");
	// Changed without waiting for the worker, so the connection and the row "kept" must go by the
	// settings in force when they were requested.
	f.log.Cfg.Type = kSqlNotUsed;
	EXPECT_FALSE(f.Insert("not used: nothing queued"));
	f.log.Connect(); // closes the session, opens none
	f.log.Cfg.Type = kSqlSqlite;
	f.Insert("no session after Not used");
	ASSERT_TRUE(WaitUntil([&] { return f.log.Idle(); }, 5s));
	EXPECT_EQ(f.Messages(), (std::vector<std::string>{"kept"}));
	// Locked only after Messages has returned, since that takes the same mutex, which is not
	// recursive.
	std::lock_guard lock(f.db.mutex);
	ASSERT_EQ(f.db.connects.size(), 2u) << "a request for Not used opens nothing";
	EXPECT_EQ(f.db.connects[1].DataBase, "second");
}

TEST(SqlWorker, CloseStoresWhatWaitsWithinItsGraceAndThenTakesNoMore)
{
	SQL_LOG_FIXTURE f(1000);
	f.log.Connect();
	for(int i = 0; i < 500; ++i)
		f.Insert("row " + std::to_string(i));
	// Nothing waits for the worker before the count below, so Close itself must not return until
	// all 500 rows are stored. The queue has room for 1000, so none is dropped for lack of space.
	f.log.Close(5000);
	EXPECT_EQ(f.Messages().size(), 500u);
	EXPECT_FALSE(f.Insert("after close"));
	EXPECT_EQ(f.Messages().size(), 500u);
}

// A database whose inserts answer as the test scripts them: the n-th insert gets
// answers[n] (the last answer again after the end) and stores the rows it says it stored.
// Open waits until the test lets it, so that the rows queued meanwhile go as one batch.
struct SCRIPTED_DB {
	std::mutex mutex;
	std::condition_variable opened;
	bool open = false;
	// Needs at least one entry: the index is capped at size() - 1, which would wrap round for an
	// empty list.
	std::vector<SQL_STORED> answers;
	std::size_t calls = 0;
	std::vector<std::string> messages;
	std::vector<std::string> failures;
};

class SCRIPTED_BACKEND : public SQL_BACKEND {
public:
	explicit SCRIPTED_BACKEND(SCRIPTED_DB& db) : db_(db) {}
	bool Open(const SQL_CFG&, std::string&) override
	{
		std::unique_lock lock(db_.mutex);
		db_.opened.wait(lock, [this] { return db_.open; });
		return true;
	}
	SQL_STORED Insert(const SQL_ROW* rows, std::size_t count) override
	{
		std::lock_guard lock(db_.mutex);
		// With two answers, calls 0, 1, 2 and 3 take answers 0, 1, 1 and 1, while calls goes on
		// counting every insert.
		SQL_STORED answer = db_.answers[std::min(db_.calls++, db_.answers.size() - 1)];
		// An answer may claim more rows than it was given; kStored claims 1000, which becomes 3
		// for a batch of three.
		answer.rows = std::min(answer.rows, count);
		for(std::size_t i = 0; i < answer.rows; ++i)
			db_.messages.push_back(rows[i].Message);
		return answer;
	}

private:
	SCRIPTED_DB& db_;
};

struct SCRIPTED_LOG {
	SCRIPTED_DB db;
	SQL_LOG log;

	// With `logReports` each report is inserted into the log too, as the application logs it.
	explicit SCRIPTED_LOG(std::vector<SQL_STORED> answers, bool logReports = false) : log(100, 300ms)
	{
		// The log is built with 300ms so that a script that stays locked is given up well within
		// the 5 s the tests wait.
		db.answers = std::move(answers);
		log.Cfg.Type = kSqlSqlite;
		log.SetBackend([this] { return std::make_unique<SCRIPTED_BACKEND>(db); },
		               [this, logReports](const std::string& failure) {
			               {
				               std::lock_guard lock(db.mutex);
				               db.failures.push_back(failure);
			               }
			               // The inner block has released the mutex by now, so the log is not
			               // entered with a lock that the backend's Insert needs.
			               if(logReports)
				               (void)log.Insert("IoT application", "Failure", failure, LOCAL_TIME{});
		               });
		// The backend's Open then blocks until Open below is called, so rows inserted in between
		// collect in the queue.
		log.Connect();
	}
	void Open()
	{
		{
			std::lock_guard lock(db.mutex);
			db.open = true;
		}
		db.opened.notify_all();
	}
};

// More than the 100 rows the queue holds, so it stands for the whole batch.
constexpr std::size_t kAll = 1000;
const SQL_STORED kLocked{.rows = 0, .locked = true, .error = "database is locked"};
const SQL_STORED kStored{.rows = kAll, .locked = false, .error = {}};

TEST(SqlWorker, ALockedDatabaseIsTriedAgainAndWhatIsLostIsReported)
{
	struct CASE {
		const char* name;
		std::vector<SQL_STORED> answers;
		std::vector<std::string> stored;
		std::size_t calls; // 0: as many as the retry time allows, more than one
		std::vector<std::string> failures;
	} cases[] = {
	    {"stored at once", {kStored}, {"a", "b", "c"}, 1, {}},
	    {"locked twice, then free", {kLocked, kLocked, kStored}, {"a", "b", "c"}, 3, {}},
	    {"one row stored before the lock",
	     {SQL_STORED{.rows = 1, .locked = true, .error = "database is locked"}, kStored},
	     {"a", "b", "c"},
	     2,
	     {}},
	    {"locked past the retry time", {kLocked}, {}, 0, {"The SQL log's database stayed locked: 3 rows were dropped"}},
	    {"locked past the retry time after one row",
	     {SQL_STORED{.rows = 1, .locked = true, .error = "database is locked"}, kLocked},
	     {"a"},
	     0,
	     {"The SQL log's database stayed locked: 2 rows were dropped"}},
	    {"refused: not tried again",
	     {SQL_STORED{.rows = 0, .locked = false, .error = "disk I/O error"}},
	     {},
	     1,
	     {"The SQL log's database failed (disk I/O error): 3 rows were dropped"}},
	};
	// Where one row is stored before the lock, the next try must begin at "b", or "a" would appear
	// twice. If the lock then stays, only the two rows left count as dropped, not all three.
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		SCRIPTED_LOG f(c.answers);
		for(const char* message : {"a", "b", "c"})
			EXPECT_FALSE(f.log.Insert("IoT application", "Event", message, LOCAL_TIME{}));
		f.Open();
		ASSERT_TRUE(WaitUntil([&] { return f.log.Idle(); }, 5s));
		std::lock_guard lock(f.db.mutex);
		EXPECT_EQ(f.db.messages, c.stored);
		EXPECT_EQ(f.db.failures, c.failures);
		if(c.calls > 0)
			EXPECT_EQ(f.db.calls, c.calls);
		else
			EXPECT_GT(f.db.calls, 1u);
	}
}

TEST(SqlWorker, AFailingDatabaseIsReportedOnceUntilRowsAreStoredAgain)
{
	// Each report is logged, so its row goes to the same failing database.
	SCRIPTED_LOG f({SQL_STORED{.rows = 0, .locked = false, .error = "disk full"}}, true);
	SQL_LOG& log = f.log;
	f.Open();
	// Waiting for idle after each row keeps the rows in separate batches and lets a report's own
	// row be dealt with before the next one.
	auto insert = [&](const char* message) {
		(void)log.Insert("Kitchen", "Event", message, LOCAL_TIME{});
		ASSERT_TRUE(WaitUntil([&] { return log.Idle(); }, 5s));
	};
	// Row "a" fails and is reported. The report's row, "b" and "c" fail as well but must raise no
	// report, since each would log another row that fails in turn.
	insert("a");
	insert("b");
	insert("c");
	{
		std::lock_guard lock(f.db.mutex);
		EXPECT_EQ(f.db.failures,
		          (std::vector<std::string>{"The SQL log's database failed (disk full): 1 row was dropped"}));
		// The script is past its end by now, so this single answer serves each later insert. The
		// block ends here because the backend needs the mutex to take "d".
		f.db.answers = {kStored};
	}
	// Stored again: the rows lost since the report (the report's own, b and c) are told.
	insert("d");
	const std::string rest = "The SQL log's database failed (disk full): 3 rows were dropped";
	std::lock_guard lock(f.db.mutex);
	EXPECT_EQ(f.db.failures.back(), rest);
	EXPECT_EQ(f.db.failures.size(), 2u);
	// The second report is logged after "d" was stored, so its own row reaches the working
	// database and comes second.
	EXPECT_EQ(f.db.messages, (std::vector<std::string>{"d", rest}));
}

} // namespace
