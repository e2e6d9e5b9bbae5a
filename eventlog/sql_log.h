#pragma once

// The SQL event log: every logged event as one row of the table IOT_LOG of a MySQL/MariaDB,
// SQLite or Oracle database. The settings (SQL_CFG) are stored as "Sql": {"Cfg": {...}}.
// Rows are handed to a worker thread through a bounded queue, so a database that fails or
// stalls never holds up the caller; the worker tries rows again while the database is
// locked, for a bounded time, and reports the rows it could not store. The database work
// itself is a SQL_BACKEND the caller supplies (the Qt SQL drivers in the application, a
// fake in tests).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json_io.h"

class SQL_WORKER;

// The kinds of database, as stored in SQL_CFG::Type.
inline constexpr int kSqlNotUsed = 0;
inline constexpr int kSqlMySql = 1;
inline constexpr int kSqlSqlite = 2;
inline constexpr int kSqlOracle = 3;

// The widths of the text columns of IOT_LOG, in characters.
inline constexpr std::size_t kSqlSourceWidth = 20;
inline constexpr std::size_t kSqlTypeWidth = 20;
inline constexpr std::size_t kSqlMessageWidth = 200;

struct SQL_CFG {
	int Type = kSqlNotUsed; // kSqlNotUsed, kSqlMySql, kSqlSqlite, kSqlOracle
	std::string DataBase;   // database name; for SQLite the path of the file
	// MySQL: "" or "localhost" the local server, "/path" a local server's socket, "name" or
	// "name:port" a server over TCP (port 3306 unless given). Oracle: the connect identifier.
	std::string Host = "localhost";
	std::string User;
	std::string Pwd; // stored protected, never in clear
	// The stored form of a password that could not be read; kept until one is entered again.
	std::string PwdUnread;

	void Jsonize(JsonIO& io);
	bool operator==(const SQL_CFG&) const = default;
};

// One row of IOT_LOG, its texts already cut to the column widths.
struct SQL_ROW {
	std::string Date; // "YYYY-MM-DD"
	std::string Time; // "YYYY-MM-DD hh:mm:ss"
	std::string Source;
	std::string Type;
	std::string Message;

	bool operator==(const SQL_ROW&) const = default;
};

// SqlCut: `text` cut to at most `width` characters (UTF-8 code points), never inside one.
[[nodiscard]] std::string SqlCut(std::string_view text, std::size_t width);

// MakeSqlRow: the row of an event at `when`, each text cut to its column's width.
[[nodiscard]] SQL_ROW MakeSqlRow(const LOCAL_TIME& when, std::string_view source, std::string_view type,
                                 std::string_view message);

// What an insert of rows stored.
struct SQL_STORED {
	std::size_t rows = 0; // the first `rows` rows are stored, the others not
	bool locked = false;  // the others failed on a lock another connection holds: worth a retry
	std::string error;    // the database's text of the failure, when rows are left
};

// The database behind the log. Every call comes from the worker thread, the object is
// made, used and destroyed there.
class SQL_BACKEND {
public:
	virtual ~SQL_BACKEND() = default;
	// Open connects by cfg.Type and prepares the table (made when missing, missing columns
	// added). False, with the event-log text of the failure in `failure`, when it could not
	// connect.
	[[nodiscard]] virtual bool Open(const SQL_CFG& cfg, std::string& failure) = 0;
	// Insert stores the rows in order, each value bound, never pasted into the statement,
	// and says how many it stored: a batch that fails as a whole stores none.
	[[nodiscard]] virtual SQL_STORED Insert(const SQL_ROW* rows, std::size_t count) = 0;
};

using SQL_BACKEND_MAKER = std::function<std::unique_ptr<SQL_BACKEND>()>;

class SQL_LOG {
public:
	// Rows waiting for the database at most; beyond it the oldest waiting rows are dropped.
	static constexpr std::size_t kQueueRows = 100000;
	// How long rows are tried again while another connection holds the database locked.
	static constexpr std::chrono::milliseconds kLockedRetry{60000};

	explicit SQL_LOG(std::size_t queueRows = kQueueRows, std::chrono::milliseconds lockedRetry = kLockedRetry);
	~SQL_LOG();
	SQL_LOG(const SQL_LOG&) = delete;
	SQL_LOG& operator=(const SQL_LOG&) = delete;

	SQL_CFG Cfg;

	void Jsonize(JsonIO& io);

	// SetBackend names what makes the database connection and what hears of a failure (on
	// the worker thread; the text is the event-log message): a connection that failed, or
	// rows the database did not store, a locked one within the retry time included. Until
	// it is set Connect opens nothing.
	void SetBackend(SQL_BACKEND_MAKER maker, std::function<void(const std::string& failure)> onFailure);

	// Connect closes the open session, if any, and opens one for Cfg on the worker; the
	// rows inserted after it go to the new session. With Cfg.Type 0 (or any other value
	// outside 1 to 3) no session is opened.
	void Connect();

	// Insert queues the event for the open session; nothing happens while Cfg.Type is 0 or
	// no backend is set. Never waits on the database. True the first time since Connect
	// that waiting rows had to be dropped to make room: the caller logs that once.
	bool Insert(std::string_view source, std::string_view type, std::string_view message, const LOCAL_TIME& when);

	// Close stops the worker: the rows still waiting are stored until `graceMs` have
	// passed, the rest is dropped. Insert does nothing afterwards.
	void Close(int graceMs = 2000);

	// Rows dropped because the queue was full, since the start.
	[[nodiscard]] std::uint64_t Dropped() const;
	// True when every row queued so far has been handed to the database (or dropped).
	[[nodiscard]] bool Idle() const;

private:
	std::unique_ptr<SQL_WORKER> worker_;
	SQL_BACKEND_MAKER maker_;
	std::function<void(const std::string&)> onFailure_;
	std::size_t queueRows_;
	std::chrono::milliseconds lockedRetry_;
};
