#pragma once

// MARIADB_INSTANCE: a private MariaDB server for the SQL log's tests. Its data folder is a
// temporary folder made by mariadb-install-db; it listens only on a socket in that folder
// (no network), holds the database "iot" and the user "logger" with a password, and is
// stopped and removed with the object. Runs as root with --user=root where the tests run as
// root.

#include <memory>
#include <string>

#include "tests/support/peer_process.h"
#include "tests/support/temp_dir.h"

class MARIADB_INSTANCE {
public:
	static constexpr const char* kUser = "logger";
	static constexpr const char* kPassword = "pw \"with' quotes";

	MARIADB_INSTANCE();
	~MARIADB_INSTANCE();
	MARIADB_INSTANCE(const MARIADB_INSTANCE&) = delete;
	MARIADB_INSTANCE& operator=(const MARIADB_INSTANCE&) = delete;

	bool Ready() const { return ready_; }
	const std::string& Failure() const { return failure_; }
	std::string Socket() const { return dir_.File("mysqld.sock"); }
	pid_t Pid() const { return server_ ? server_->Pid() : -1; }

	// Query runs statements as root in the database "iot" with the mariadb client: the
	// result rows, one per line, fields separated by tabs, NULL as "NULL".
	std::string Query(const std::string& sql) const;

private:
	TEMP_DIR dir_;
	std::unique_ptr<PEER_PROCESS> server_;
	bool ready_ = false;
	std::string failure_;
};
