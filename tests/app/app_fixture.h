#pragma once

#include <string>

#include "app/app.h"
#include "app/automation_controller.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_controller.h"
#include "app/settings_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "app/core/cfg_folder.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "devices/device_list.h"
#include "maps/map_layouts.h"
#include "tests/support/temp_dir.h"

inline void ClearDeviceList()
{
	while(DeviceList.GetCount() > 0)
		DeviceList.Remove(DeviceList.Get(0));
}

// A configuration folder with the given .cfg text (none when empty), and a main window
// built on it and installed as the shell. The devices it loaded or a test added go with it,
// so that the next test starts from an empty device list.
struct APP_FIXTURE {
	TEMP_DIR dir;
	std::unique_ptr<APP> app;

	APP_FIXTURE() = default;
	APP_FIXTURE(const APP_FIXTURE&) = delete;
	APP_FIXTURE& operator=(const APP_FIXTURE&) = delete;
	~APP_FIXTURE()
	{
		app.reset();
		ClearDeviceList();
		MapLayouts.Clear();
	}

	std::string CfgPath() const { return dir.File(ExeTitle() + ".cfg"); }
	static std::string ExeTitle() { return ExecutableTitle(); }

	APP& Open(const std::string& cfgText = {}, bool noLoad = false)
	{
		if(!cfgText.empty())
			WriteWholeFile(CfgPath(), cfgText);
		// The layouts are process-wide: each window starts from those of its own file.
		if(!app)
			MapLayouts.Clear();
		app = std::make_unique<APP>(dir.Path(), noLoad);
		// The first event loop runs the start-up step, which over an empty configuration
		// would show the assisted setup in the middle of another window's test.
		app->discovery->wizzWindow = false;
		InstallMainWindow(app.get());
		return *app;
	}

	// The messages of the log list, one per row, as "type|message".
	std::vector<std::string> LogLines() const
	{
		std::vector<std::string> lines;
		for(int r = 0; r < app->views.logList->RowCount(); r++)
			lines.push_back(app->views.logList->Cell(r, 2).toStdString() + "|" +
			                app->views.logList->Cell(r, 3).toStdString());
		return lines;
	}
};
