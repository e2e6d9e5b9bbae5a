#include <algorithm>
#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"
#include "tests/app/mariadb_instance.h"
#include "tests/app/sql_log_checks.h"
#include "tests/support/qt_wait.h"

namespace {

using namespace std::chrono_literals;

// One server for the whole program: making its data folder takes seconds. Every test
// starts from an empty database.
MARIADB_INSTANCE* Server()
{
	static MARIADB_INSTANCE server;
	return &server;
}

class SqlLogMariaDb : public ::testing::Test {
protected:
	void SetUp() override
	{
		if(!Server()->Ready())
			GTEST_SKIP() << "no MariaDB server: " << Server()->Failure();
		Server()->Query("DROP TABLE IF EXISTS IOT_LOG");
		target.cfg = SQL_CFG{.Type = kSqlMySql,
		                     .DataBase = "iot",
		                     .Host = Server()->Socket(),
		                     .User = MARIADB_INSTANCE::kUser,
		                     .Pwd = MARIADB_INSTANCE::kPassword,
		                     .PwdUnread = {}};
		target.query = [](const std::string& sql) { return Server()->Query(sql); };
		target.columnsQuery = "SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY, EXTRA FROM information_schema.COLUMNS "
		                      "WHERE TABLE_SCHEMA = 'iot' AND TABLE_NAME = 'IOT_LOG' ORDER BY ORDINAL_POSITION";
		target.columns = "ID\tint(11)\tPRI\tauto_increment\nLOG_DATE\tdate\t\t\nLOG_TIME\tdatetime\t\t\n"
		                 "LOG_SOURCE\tvarchar(20)\t\t\nLOG_TYPE\tvarchar(20)\t\t\nLOG_MESSAGE\tvarchar(200)\t\t\n";
		target.oldTable = "CREATE TABLE IOT_LOG (ID integer primary key auto_increment, LOG_DATE date, "
		                  "LOG_MESSAGE varchar(200)); INSERT INTO IOT_LOG (LOG_MESSAGE) VALUES ('kept from before')";
		target.upgradedColumns = "ID\tint(11)\tPRI\tauto_increment\nLOG_DATE\tdate\t\t\nLOG_MESSAGE\tvarchar(200)\t\t\n"
		                         "LOG_TIME\tdatetime\t\t\nLOG_SOURCE\tvarchar(20)\t\t\nLOG_TYPE\tvarchar(20)\t\t\n";
	}

	SQL_TARGET target;
};

TEST_F(SqlLogMariaDb, TableHasExactlyTheLogColumns)
{
	CheckSqlColumns(target);
}

TEST_F(SqlLogMariaDb, RowsAreBoundVerbatimAndCutToTheirColumns)
{
	CheckSqlRows(target);
}

TEST_F(SqlLogMariaDb, AnOlderTableGetsTheMissingColumnsAndKeepsItsRows)
{
	CheckSqlUpgrade(target);
}

TEST_F(SqlLogMariaDb, AWrongPasswordIsReportedAndStoresNothing)
{
	SQL_CFG cfg = target.cfg;
	cfg.Pwd = "wrong";
	EXPECT_EQ(RunSqlLog(cfg, {{"IoT application", "Alert", "lost", kEventTime}}),
	          (std::vector<std::string>{"Failed to connect MySQL data base \"iot\" with \"logger\""}));
	EXPECT_EQ(Server()->Query("SELECT COUNT(*) FROM IOT_LOG").find("doesn't exist") != std::string::npos, true);
}

// A server that stops answering in the middle of a run: the main window logs on at once,
// every line reaches the log file, and once the server goes on every row arrives.
TEST_F(SqlLogMariaDb, AStoppedServerNeitherHoldsTheWindowNorCostsTheFileLog)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.sqlLog.Cfg = target.cfg;
	// The window's own start-up step (its first event-loop turn) connects the log; run
	// again by hand, it would log a second start-up row.
	const std::string started = "SELECT COUNT(*) FROM IOT_LOG WHERE LOG_MESSAGE = 'Application starting up'";
	ASSERT_TRUE(QtWaitUntil([&] { return Server()->Query(started) == "1\n"; }, 20s)) << Server()->Query(started);

	ASSERT_EQ(kill(Server()->Pid(), SIGSTOP), 0);
	const int lines = 3000;
	auto longest = std::chrono::steady_clock::duration::zero();
	for(int i = 0; i < lines; ++i) {
		const auto start = std::chrono::steady_clock::now();
		app.Log("Hall sensor", "Report", "line " + std::to_string(i), std::nullopt);
		longest = std::max(longest, std::chrono::steady_clock::now() - start);
	}
	// The worker sits in the stalled server (for its 5 s time-out); a call that waited
	// for it would show here.
	EXPECT_LT(longest, 1s);
	kill(Server()->Pid(), SIGCONT);
	ASSERT_TRUE(QtWaitUntil([&] { return app.sqlLog.Idle(); }, 20s));

	app.Shutdown();
	const std::string file = ReadWholeFile(app.eventLog.FileName());
	EXPECT_NE(file.find("\tHall sensor\tReport\tline 0\n"), std::string::npos);
	EXPECT_NE(file.find("\tHall sensor\tReport\tline 2999\n"), std::string::npos);
	EXPECT_NE(file.find("Application shuting down"), std::string::npos);
	EXPECT_EQ(Server()->Query("SELECT COUNT(*) FROM IOT_LOG WHERE LOG_SOURCE = 'Hall sensor'"), "3000\n");
	EXPECT_EQ(Server()->Query("SELECT LOG_MESSAGE FROM IOT_LOG ORDER BY ID DESC LIMIT 1"),
	          "Application shuting down\n");
}

} // namespace
