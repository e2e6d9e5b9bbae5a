#pragma once

// The SQL event log's database through Qt's SQL drivers: QMYSQL for MySQL and MariaDB,
// QSQLITE for SQLite, QOCI for Oracle where that driver is installed. Made, used and
// destroyed on the SQL log's worker thread (a Qt connection belongs to its thread).

#include <memory>
#include <string>

#include "eventlog/sql_log.h"

// MakeQtSqlBackend: a backend that is not yet connected.
std::unique_ptr<SQL_BACKEND> MakeQtSqlBackend();

// SqlDriverAvailable: whether Qt has a driver for the kind of database (kSqlMySql ...).
bool SqlDriverAvailable(int type);

// SqlConnectFailure: the event-log text of a failed connection for `cfg`.
std::string SqlConnectFailure(const SQL_CFG& cfg);
