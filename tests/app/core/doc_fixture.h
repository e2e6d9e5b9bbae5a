#pragma once

// A configuration document over a folder of its own, without a main window. The
// process-wide sections (devices, layouts, discovery, network filter) start from their
// defaults and are emptied again afterwards, as a fresh process would have them.

#include <string>

#include "app/core/app_document.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "eventlog/log_file.h"
#include "eventlog/sql_log.h"
#include "maps/map_layouts.h"
#include "tests/support/temp_dir.h"

inline void ClearProcessSections()
{
	while(DeviceList.GetCount() > 0)
		DeviceList.Remove(DeviceList.Get(0));
	MapLayouts.Clear();
	NetworkFilter.Clear();
	Discovery.Cfg = {};
	Discovery.Discovers.clear();
}

struct DOC_FIXTURE {
	TEMP_DIR dir;
	int logPeriod = kLogDaily; // as the event log file starts
	SQL_CFG sql;
	APP_DOC doc{logPeriod, sql};

	DOC_FIXTURE() { ClearProcessSections(); }
	~DOC_FIXTURE() { ClearProcessSections(); }
	DOC_FIXTURE(const DOC_FIXTURE&) = delete;
	DOC_FIXTURE& operator=(const DOC_FIXTURE&) = delete;

	std::string CfgPath() const { return dir.File("Ferrowick.cfg"); }

	// Writes `text` as the file (none when empty) and reads it.
	APP_DOC_LOAD Load(const std::string& text = {})
	{
		if(!text.empty())
			WriteWholeFile(CfgPath(), text);
		return doc.Load(CfgPath());
	}
	bool Save()
	{
		std::string error;
		return doc.Save(CfgPath(), error);
	}
};
