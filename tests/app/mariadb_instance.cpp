#include "tests/app/mariadb_instance.h"

#include <cstdlib>

#include "tests/app/sql_log_checks.h"

MARIADB_INSTANCE::MARIADB_INSTANCE()
{
	const std::string data = dir_.File("data");
	const std::string small = " --innodb-buffer-pool-size=16M --innodb-log-file-size=8M --innodb-flush-method=nosync"
	                          " --skip-name-resolve";
	const std::string install = "mariadb-install-db --no-defaults --user=root --datadir='" + data +
	                            "' --auth-root-authentication-method=socket --skip-test-db" + small + " > '" +
	                            dir_.File("install.log") + "' 2>&1";
	if(std::system(install.c_str()) != 0) {
		failure_ = "mariadb-install-db failed: " + ReadWholeFile(dir_.File("install.log"));
		return;
	}
	PEER_READY ready = Prints("ready for connections", false);
	ready.TimeoutMs = 60000;
	ready.Attempts = 1;
	server_ = std::make_unique<PEER_PROCESS>(
	    std::vector<std::string>{"/usr/sbin/mariadbd", "--no-defaults", "--user=root", "--datadir=" + data,
	                             "--socket=" + Socket(), "--skip-networking", "--pid-file=" + dir_.File("mysqld.pid"),
	                             "--innodb-buffer-pool-size=16M", "--innodb-log-file-size=8M",
	                             "--innodb-flush-method=nosync", "--skip-name-resolve"},
	    ready);
	if(!server_->Ready()) {
		failure_ = server_->Failure();
		return;
	}
	Query(std::string("CREATE DATABASE iot; CREATE USER '") + kUser +
	      "'@'localhost' IDENTIFIED BY 'pw \"with'' quotes'; "
	      "GRANT ALL ON iot.* TO '" +
	      kUser + "'@'localhost'");
	ready_ = true;
}

MARIADB_INSTANCE::~MARIADB_INSTANCE()
{
	if(server_)
		server_->Stop();
}

std::string MARIADB_INSTANCE::Query(const std::string& sql) const
{
	const std::string file = dir_.File("query.sql");
	WriteWholeFile(file, sql + ";\n");
	return CommandOutput("mariadb --no-defaults -u root -N -B --socket='" + Socket() + "' " +
	                     (sql.rfind("CREATE DATABASE", 0) == 0 ? "" : "iot") + " < '" + file + "' 2>&1");
}
