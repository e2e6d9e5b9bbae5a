#pragma once

// APP_DOC: the application's configuration as one document, the content of the ".cfg" file.
// It holds the application's own records and refers to those kept elsewhere: the
// process-wide device list, map layouts, discovery and network filter, the event log
// file's period and the SQL log's settings. Plain C++, so that reading and writing the
// configuration needs no window.

#include <string>
#include <vector>

#include "app/core/update_settings.h"
#include "automation/rules.h"
#include "config/app_cfg.h"

class DEVICE_LIST;
class DISCOVERY;
class MAP_LAYOUTS;
class NETWORKS;
struct SQL_CFG;

// What reading the configuration file met.
struct APP_DOC_LOAD {
	bool read = false;               // the file was read whole
	std::vector<std::string> report; // the event-log lines about a damaged file or wrong values
	std::string secretReport;        // stored secrets that could not be read; empty when none
};

class APP_DOC {
public:
	// `logPeriod` the event log file's period ("SaveLogPeriod"), `sql` the SQL log's
	// settings ("Sql"): both stay with the objects that use them.
	APP_DOC(int& logPeriod, SQL_CFG& sql);
	APP_DOC(const APP_DOC&) = delete;
	APP_DOC& operator=(const APP_DOC&) = delete;

	APP_CFG cfg;
	UPDATE_SETTINGS update;
	RULES rules;
	std::string basicCode;
	std::string SaveLogFolder, ExportLogFolder, ExportImportFolder, ImageFolder;

	DEVICE_LIST& devices;
	MAP_LAYOUTS& mapLayouts;
	DISCOVERY& discovery;
	NETWORKS& networks;
	int& logPeriod;
	SQL_CFG& sql;

	// The whole file, its keys in the order they have always been written.
	void Jsonize(JsonIO& io);

	// Reads the file at `path` (see LoadJsonFile: a damaged file is kept aside). The IDs of
	// devices that rules or layouts name are reserved in the device list.
	APP_DOC_LOAD Load(const std::string& path);
	// Writes the whole file atomically; false, with the reason in `error`, when it failed.
	[[nodiscard]] bool Save(const std::string& path, std::string& error);
};
