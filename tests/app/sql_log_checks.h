#pragma once

// The checks every database of the SQL event log passes, whatever its kind: the table's
// exact columns, rows stored with bound values and cut to their columns, an older table
// brought up to date. A SQL_TARGET says how to reach the database (its settings) and how
// the test reads it back (the database's own command-line client, not our code).

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eventlog/sql_log.h"
#include "app/sql_backend.h"
#include "tests/support/wait_until.h"

struct SQL_TARGET {
	SQL_CFG cfg;
	// Runs statements; the result rows, one per line, their fields separated by tabs.
	std::function<std::string(const std::string& sql)> query;
	// The statement listing IOT_LOG's columns, one per line, and what it must list.
	std::string columnsQuery;
	std::string columns;
	// The statement making an older table: ID, LOG_DATE and LOG_MESSAGE only, with one row
	// ("kept from before"), and the columns it must have once brought up to date.
	std::string oldTable;
	std::string upgradedColumns;
};

struct SQL_EVENT {
	std::string source, type, message;
	LOCAL_TIME when;
};

// CommandOutput: what a shell command printed on its standard output.
inline std::string CommandOutput(const std::string& command)
{
	std::string out;
	if(FILE* pipe = popen(command.c_str(), "r")) {
		char buf[4096];
		while(size_t got = fread(buf, 1, sizeof buf, pipe))
			out.append(buf, got);
		pclose(pipe);
	}
	return out;
}

// SqlHex: the bytes of `text` as the databases' hex() shows them.
inline std::string SqlHex(const std::string& text)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for(unsigned char c : text) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

// RunSqlLog: the events through a real SQL_LOG on the Qt drivers, waited for until stored;
// the connection failures it reported.
inline std::vector<std::string> RunSqlLog(const SQL_CFG& cfg, const std::vector<SQL_EVENT>& events)
{
	std::mutex mutex;
	std::vector<std::string> failures;
	{
		SQL_LOG log;
		log.Cfg = cfg;
		log.SetBackend(MakeQtSqlBackend, [&](const std::string& failure) {
			std::lock_guard lock(mutex);
			failures.push_back(failure);
		});
		log.Connect();
		for(const SQL_EVENT& e : events)
			(void)log.Insert(e.source, e.type, e.message, e.when);
		EXPECT_TRUE(WaitUntil([&] { return log.Idle(); }, std::chrono::seconds(20)));
	}
	return failures;
}

inline const LOCAL_TIME kEventTime{
    .year = 2027, .month = 1, .day = 5, .hour = 7, .minute = 8, .second = 9, .weekday = 2};

inline void CheckSqlColumns(const SQL_TARGET& t)
{
	EXPECT_TRUE(RunSqlLog(t.cfg, {}).empty());
	EXPECT_EQ(t.query(t.columnsQuery), t.columns);
}

inline void CheckSqlRows(const SQL_TARGET& t)
{
	const std::string hostile = "x'); DROP TABLE IOT_LOG; -- \"quoted\" \\ back\\' %s ?";
	const std::vector<SQL_EVENT> events = {
	    {"IoT application", "Alert", "Application starting up", kEventTime},
	    {"abcdefghijklmnopqrstuvwxy", "Notify", hostile, kEventTime},
	    {"Kitchen \xC3\xA9t\xC3\xA9", "Report",
	     "Temp\xC3\xA9rature 21 \xC2\xB0"
	     "C " +
	         std::string(200, 'z'),
	     LOCAL_TIME{.year = 2026, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 58, .weekday = 4}},
	};
	EXPECT_TRUE(RunSqlLog(t.cfg, events).empty());
	const std::string rows =
	    t.query("SELECT hex(LOG_SOURCE), hex(LOG_TYPE), hex(LOG_MESSAGE), LOG_DATE, LOG_TIME FROM IOT_LOG ORDER BY ID");
	const std::string expected = SqlHex("IoT application") + "\t" + SqlHex("Alert") + "\t" +
	                             SqlHex("Application starting up") + "\t2027-01-05\t2027-01-05 07:08:09\n" +
	                             // A 25-character source keeps its first 20; the hostile text is stored as it was.
	                             SqlHex("abcdefghijklmnopqrst") + "\t" + SqlHex("Notify") + "\t" + SqlHex(hostile) +
	                             "\t2027-01-05\t2027-01-05 07:08:09\n" + SqlHex("Kitchen \xC3\xA9t\xC3\xA9") + "\t" +
	                             SqlHex("Report") + "\t" +
	                             SqlHex("Temp\xC3\xA9rature 21 \xC2\xB0"
	                                    "C " +
	                                    std::string(200 - 18, 'z')) +
	                             "\t2026-12-31\t2026-12-31 23:59:58\n";
	EXPECT_EQ(rows, expected);
}

inline void CheckSqlUpgrade(const SQL_TARGET& t)
{
	t.query(t.oldTable);
	EXPECT_TRUE(RunSqlLog(t.cfg, {{"Hall", "Event", "after the upgrade", kEventTime}}).empty());
	EXPECT_EQ(t.query(t.columnsQuery), t.upgradedColumns);
	EXPECT_EQ(t.query("SELECT LOG_MESSAGE, LOG_SOURCE, LOG_TYPE, LOG_TIME FROM IOT_LOG ORDER BY LOG_MESSAGE"),
	          "after the upgrade\tHall\tEvent\t2027-01-05 07:08:09\n"
	          "kept from before\tNULL\tNULL\tNULL\n");
}
