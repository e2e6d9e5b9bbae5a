#include "app/sql_backend.h"

#include <atomic>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "base/format.h"
#include "ui/common/qt_text.h"

namespace {

// How long SQLite itself waits for a lock before an insert fails, in milliseconds.
constexpr int kSqliteBusyMs = 250;

struct COLUMN {
	const char* name;
	const char* mysql;  // its type for MySQL and Oracle
	const char* sqlite; // its type for SQLite
};

// IOT_LOG, in column order; the text widths are kSqlSourceWidth, kSqlTypeWidth and
// kSqlMessageWidth.
const COLUMN kColumns[] = {
    {"ID", "integer primary key auto_increment", "integer primary key"},
    {"LOG_DATE", "date", "date"},
    {"LOG_TIME", "datetime", "datetime"},
    {"LOG_SOURCE", "varchar(20)", "text"},
    {"LOG_TYPE", "varchar(20)", "text"},
    {"LOG_MESSAGE", "varchar(200)", "text"},
};

const char* DriverOf(int type)
{
	switch(type) {
	case kSqlMySql: return "QMYSQL";
	case kSqlSqlite: return "QSQLITE";
	case kSqlOracle: return "QOCI";
	default: return nullptr;
	}
}

class QT_SQL_BACKEND : public SQL_BACKEND {
public:
	QT_SQL_BACKEND()
	{
		static std::atomic<int> next{0};
		name_ = QString("ferrowick-sql-log-%1").arg(next++);
	}

	~QT_SQL_BACKEND() override
	{
		insert_.reset();
		{
			QSqlDatabase db = QSqlDatabase::database(name_, false);
			if(db.isValid())
				db.close();
		}
		QSqlDatabase::removeDatabase(name_);
	}

	bool Open(const SQL_CFG& cfg, std::string& failure) override
	{
		const char* driver = DriverOf(cfg.Type);
		failure = SqlConnectFailure(cfg);
		if(!driver || !QSqlDatabase::isDriverAvailable(driver))
			return false;
		QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
		if(cfg.Type == kSqlMySql)
			SetMySqlServer(db, cfg);
		else if(cfg.Type == kSqlSqlite) {
			db.setDatabaseName(Q(cfg.DataBase));
			// A lock another connection holds fails an insert soon; the worker pauses and
			// tries again, and can give up or stop in between.
			db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
		}
		else
			db.setDatabaseName(Q(cfg.Host));
		if(cfg.Type != kSqlSqlite) {
			db.setUserName(Q(cfg.User));
			db.setPassword(Q(cfg.Pwd));
		}
		if(!db.open())
			return false;
		type_ = cfg.Type;
		PrepareTable(db, cfg.Type);
		insert_ = std::make_unique<QSqlQuery>(db);
		insert_->prepare("INSERT INTO IOT_LOG (LOG_DATE, LOG_TIME, LOG_SOURCE, LOG_TYPE, LOG_MESSAGE) "
		                 "VALUES (?, ?, ?, ?, ?)");
		failure.clear();
		return true;
	}

	SQL_STORED Insert(const SQL_ROW* rows, std::size_t count) override
	{
		QSqlDatabase db = QSqlDatabase::database(name_, false);
		const bool batch = count > 1 && db.transaction();
		for(std::size_t i = 0; i < count; ++i) {
			insert_->bindValue(0, Q(rows[i].Date));
			insert_->bindValue(1, Q(rows[i].Time));
			insert_->bindValue(2, Q(rows[i].Source));
			insert_->bindValue(3, Q(rows[i].Type));
			insert_->bindValue(4, Q(rows[i].Message));
			if(!insert_->exec()) {
				const QSqlError error = insert_->lastError();
				if(batch)
					db.rollback();
				return Failed(batch ? 0 : i, error);
			}
		}
		if(batch && !db.commit()) {
			const QSqlError error = db.lastError();
			db.rollback();
			return Failed(0, error);
		}
		return SQL_STORED{.rows = count, .locked = false, .error = {}};
	}

private:
	// The Host field: "" or "localhost" the local server, "/path" its socket, else a host
	// name with an optional ":port". Reads and writes time out, so a stalled server holds
	// the worker for seconds, not for ever.
	static void SetMySqlServer(QSqlDatabase& db, const SQL_CFG& cfg)
	{
		db.setDatabaseName(Q(cfg.DataBase));
		QStringList options = {"MYSQL_OPT_CONNECT_TIMEOUT=5", "MYSQL_OPT_READ_TIMEOUT=5", "MYSQL_OPT_WRITE_TIMEOUT=5"};
		QString host = Q(cfg.Host);
		int port = 3306;
		if(host.startsWith('/')) {
			options << "UNIX_SOCKET=" + host;
			host = "localhost";
		}
		else if(const qsizetype colon = host.lastIndexOf(':'); colon > 0 && !host.contains(']')) {
			bool ok = false;
			const int given = host.mid(colon + 1).toInt(&ok);
			if(ok && given > 0 && given < 65536) {
				port = given;
				host.truncate(colon);
			}
		}
		db.setHostName(host.isEmpty() ? QString("localhost") : host);
		db.setPort(port);
		db.setConnectOptions(options.join(';'));
	}

	// Makes IOT_LOG when it is missing and adds the columns an older table lacks; errors
	// are ignored and an existing column is left as it is. A MySQL table holds its texts
	// in UTF-8 whatever the server's default, so no character is lost on the way.
	static void PrepareTable(QSqlDatabase& db, int type)
	{
		const bool sqlite = type == kSqlSqlite;
		QStringList columns;
		for(const COLUMN& column : kColumns)
			columns << QString::fromLatin1(column.name) + " " +
			               QString::fromLatin1(sqlite ? column.sqlite : column.mysql);
		QSqlQuery query(db);
		query.exec("CREATE TABLE IF NOT EXISTS IOT_LOG (" + columns.join(", ") + ")" +
		           (type == kSqlMySql ? " DEFAULT CHARSET=utf8mb4" : ""));
		const QSqlRecord present = db.record("IOT_LOG");
		for(const COLUMN& column : kColumns) {
			if(present.contains(QString::fromLatin1(column.name)))
				continue;
			// A column added later cannot be the primary key; an old table without "ID"
			// gets a plain one.
			const bool id = QString(column.name) == "ID";
			const char* type = id ? "integer" : sqlite ? column.sqlite : column.mysql;
			query.exec("ALTER TABLE IOT_LOG ADD COLUMN " + QString::fromLatin1(column.name) + " " +
			           QString::fromLatin1(type));
		}
	}

	// The result of an insert that stored `stored` rows and then failed with `error`.
	SQL_STORED Failed(std::size_t stored, const QSqlError& error) const
	{
		return SQL_STORED{.rows = stored, .locked = Locked(error), .error = error.databaseText().toStdString()};
	}

	// Whether `error` is a lock another connection holds: SQLite's SQLITE_BUSY (5) and
	// SQLITE_LOCKED (6), extended codes included; MariaDB's and MySQL's lock wait timeout
	// (1205) and deadlock (1213).
	bool Locked(const QSqlError& error) const
	{
		bool ok = false;
		const int code = error.nativeErrorCode().toInt(&ok);
		if(!ok)
			return false;
		if(type_ == kSqlSqlite)
			return (code & 0xff) == 5 || (code & 0xff) == 6;
		return type_ == kSqlMySql && (code == 1205 || code == 1213);
	}

	QString name_;
	int type_ = kSqlNotUsed;
	std::unique_ptr<QSqlQuery> insert_;
};

} // namespace

std::unique_ptr<SQL_BACKEND> MakeQtSqlBackend()
{
	return std::make_unique<QT_SQL_BACKEND>();
}

bool SqlDriverAvailable(int type)
{
	const char* driver = DriverOf(type);
	return driver && QSqlDatabase::isDriverAvailable(driver);
}

std::string SqlConnectFailure(const SQL_CFG& cfg)
{
	switch(cfg.Type) {
	case kSqlMySql: return Format("Failed to connect MySQL data base \"%s\" with \"%s\"", cfg.DataBase, cfg.User);
	case kSqlSqlite: return Format("Failed to connect SQLite data base \"%s\" with \"%s\"", cfg.DataBase, cfg.User);
	case kSqlOracle:
		return Format("Failed to connect Oracle data base \"%s\" with \"%s\" on \"%s\"", cfg.DataBase, cfg.User,
		              cfg.Host);
	default: return {};
	}
}
