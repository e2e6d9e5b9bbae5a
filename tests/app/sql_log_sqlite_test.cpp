#include <gtest/gtest.h>

#include "tests/app/sql_log_checks.h"
#include "tests/support/temp_dir.h"

namespace {

// sqlite3, the SQLite project's own shell, reads the file back.
std::string Sqlite3(const std::string& file, const std::string& sql)
{
	TEMP_DIR dir;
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
		target.query = [file](const std::string& sql) { return Sqlite3(file, sql); };
		target.columnsQuery = "SELECT name, lower(type), pk FROM pragma_table_info('IOT_LOG')";
		target.columns = "ID\tinteger\t1\nLOG_DATE\tdate\t0\nLOG_TIME\tdatetime\t0\nLOG_SOURCE\ttext\t0\n"
		                 "LOG_TYPE\ttext\t0\nLOG_MESSAGE\ttext\t0\n";
		target.oldTable = "CREATE TABLE IOT_LOG (ID integer primary key, LOG_DATE date, LOG_MESSAGE text); "
		                  "INSERT INTO IOT_LOG (LOG_MESSAGE) VALUES ('kept from before')";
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

} // namespace
