/*
 * Runs the SQL log against real SQLite files and reads the result back through a separate sqlite3
 * process, so the log's own connection never vouches for itself. SQLITE_FILE packs a fresh
 * temporary database, a query function and the expected column lists into an SQL_TARGET for the
 * shared checks. The later tests drive a live log instead: LOCKED_LOG queues rows and gathers
 * failures while SQLITE_LOCK blocks the file from a second connection. Order matters there: the
 * log settles before the lock is taken, and rows are read back once it is gone.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <utility>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "tests/app/sql_log_checks.h"
#include "tests/support/temp_dir.h"

namespace {

// sqlite3, the SQLite project's own shell, reads the file back.
std::string Sqlite3(const std::string& file, const std::string& sql)
{
	TEMP_DIR dir;
	// Passing the SQL through a file keeps its quotes away from the shell; just the two paths have
	// to fit in single quotes.
	WriteWholeFile(dir.File("in.sql"), sql + ";\n");
	const std::string command =
	    "sqlite3 -batch -separator '\t' -nullvalue NULL '" + file + "' < '" + dir.File("in.sql") + "'";
	return CommandOutput(command);
}

struct SQLITE_FILE {
	TEMP_DIR dir;
	SQL_TARGET target;

	SQLITE_FILE()
	{
		const std::string file = dir.File("iot.db");
		target.cfg =
		    SQL_CFG{.Type = kSqlSqlite, .DataBase = file, .Host = "localhost", .User = "", .Pwd = "", .PwdUnread = {}};
		// The path is captured by value, so a copied target does not point back into this struct.
		target.query = [file](const std::string& sql) { return Sqlite3(file, sql); };
		target.columnsQuery = "SELECT name, lower(type), pk FROM pragma_table_info('IOT_LOG')";
		target.columns = "ID\tinteger\t1\nLOG_DATE\tdate\t0\nLOG_TIME\tdatetime\t0\nLOG_SOURCE\ttext\t0\n"
		                 "LOG_TYPE\ttext\t0\nLOG_MESSAGE\ttext\t0\n";
		target.oldTable = "CREATE TABLE IOT_LOG (ID integer primary key, LOG_DATE date, LOG_MESSAGE text); "
		                  "INSERT INTO IOT_LOG (LOG_MESSAGE) VALUES ('kept from before')";
		// Added columns land behind the existing ones, so LOG_TIME follows LOG_MESSAGE here,
		// unlike in a fresh table.
		target.upgradedColumns = "ID\tinteger\t1\nLOG_DATE\tdate\t0\nLOG_MESSAGE\ttext\t0\nLOG_TIME\tdatetime\t0\n"
		                         "LOG_SOURCE\ttext\t0\nLOG_TYPE\ttext\t0\n";
	}
};

TEST(SqlLogSqlite, TableHasExactlyTheLogColumns)
{
	SQLITE_FILE db;
	CheckSqlColumns(db.target);
}

TEST(SqlLogSqlite, RowsAreBoundVerbatimAndCutToTheirColumns)
{
	SQLITE_FILE db;
	CheckSqlRows(db.target);
}

TEST(SqlLogSqlite, AnOlderTableGetsTheMissingColumnsAndKeepsItsRows)
{
	SQLITE_FILE db;
	CheckSqlUpgrade(db.target);
}

TEST(SqlLogSqlite, AFileThatCannotBeOpenedIsReportedAndStoresNothing)
{
	TEMP_DIR dir;
	// SQLite can create a missing file but not its missing folders, so this open has to fail.
	const SQL_CFG cfg{.Type = kSqlSqlite,
	                  .DataBase = dir.File("missing/folder/iot.db"),
	                  .Host = "localhost",
	                  .User = "me",
	                  .Pwd = "",
	                  .PwdUnread = {}};
	const std::vector<std::string> failures = RunSqlLog(cfg, {{"IoT application", "Alert", "lost", kEventTime}});
	EXPECT_EQ(failures,
	          (std::vector<std::string>{"Failed to connect SQLite data base \"" + cfg.DataBase + "\" with \"me\""}));
}

// Another connection to the file that holds it locked, as a second program would: nothing
// else can read or write it until Release.
class SQLITE_LOCK {
public:
	explicit SQLITE_LOCK(const std::string& file)
	{
		QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kName);
		db.setDatabaseName(QString::fromStdString(file));
		// BEGIN EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first statement
		// that needs one.
		held_ = db.open() && QSqlQuery(db).exec("BEGIN EXCLUSIVE");
	}
	~SQLITE_LOCK()
	{
		// COMMIT has to go out while the connection is open, and the connection is closed before
		// its name is removed.
		Release();
		QSqlDatabase::database(kName, false).close();
		QSqlDatabase::removeDatabase(kName);
	}
	bool Held() const { return held_; }
	void Release()
	{
		// The exchange clears the flag first, so an explicit Release followed by the destructor
		// commits once.
		if(std::exchange(held_, false))
			QSqlQuery(QSqlDatabase::database(kName, false)).exec("COMMIT");
	}

private:
	static constexpr const char* kName = "test-lock";
	bool held_ = false;
};

// A SQL log on the file whose failures the test reads.
struct LOCKED_LOG {
	SQLITE_FILE db;
	std::mutex mutex;
	std::vector<std::string> failures;
	// Declared last and therefore destroyed first: its failure callback uses mutex and failures,
	// which must still exist then.
	SQL_LOG log;

	explicit LOCKED_LOG(std::chrono::milliseconds lockedRetry) : log(SQL_LOG::kQueueRows, lockedRetry)
	{
		log.Cfg = db.target.cfg;
		log.SetBackend(MakeQtSqlBackend, [this](const std::string& failure) {
			std::lock_guard lock(mutex);
			failures.push_back(failure);
		});
		log.Connect();
	}
	void Insert(const std::string& message) { (void)log.Insert("IoT application", "Event", message, kEventTime); }
	std::vector<std::string> Failures()
	{
		std::lock_guard lock(mutex);
		return failures;
	}
	// Whether every row queued so far reached the database (or was dropped) in time.
	bool Settled()
	{
		return WaitUntil([this] { return log.Idle(); }, std::chrono::seconds(10));
	}
	std::string Messages() { return db.target.query("SELECT LOG_MESSAGE FROM IOT_LOG ORDER BY ID"); }
};

TEST(SqlLogSqlite, RowsWaitForALockHeldByAnotherConnection)
{
	// The retry time is far longer than the one-second lock below, so running out of retries
	// cannot explain a lost row.
	LOCKED_LOG f(std::chrono::seconds(20));
	f.Insert("before the lock");
	ASSERT_TRUE(f.Settled());
	{
		SQLITE_LOCK lock(f.db.target.cfg.DataBase);
		ASSERT_TRUE(lock.Held());
		for(int i = 1; i <= 3; ++i)
			f.Insert("during the lock " + std::to_string(i));
		// A lock of a second: the rows wait for it, unstored and not dropped.
		EXPECT_FALSE(WaitUntil([&] { return f.log.Idle(); }, std::chrono::seconds(1)));
		EXPECT_TRUE(f.Failures().empty());
	}
	ASSERT_TRUE(f.Settled());
	EXPECT_TRUE(f.Failures().empty());
	EXPECT_EQ(f.Messages(), "before the lock\nduring the lock 1\nduring the lock 2\nduring the lock 3\n");
}

TEST(SqlLogSqlite, ALockPastTheRetryTimeIsReportedWithWhatWasDropped)
{
	LOCKED_LOG f(std::chrono::milliseconds(300));
	f.Insert("before the lock");
	ASSERT_TRUE(f.Settled());
	{
		SQLITE_LOCK lock(f.db.target.cfg.DataBase);
		ASSERT_TRUE(lock.Held());
		f.Insert("during the lock");
		// Waiting inside the lock's scope makes the retry time run out; an earlier release could
		// let the row be stored.
		ASSERT_TRUE(WaitUntil([&] { return !f.Failures().empty(); }, std::chrono::seconds(10)));
	}
	f.Insert("after the lock");
	ASSERT_TRUE(f.Settled());
	EXPECT_EQ(f.Failures(), (std::vector<std::string>{"The SQL log's database stayed locked: 1 row was dropped"}));
	EXPECT_EQ(f.Messages(), "before the lock\nafter the lock\n");
}

} // namespace
