// The configuration file (".cfg", the whole application state) and the window-layout file
// (".lay") of the main window.

#include "app/app.h"

#include <QDockWidget>
#include <QTreeWidget>

#include "app/column_fit.h"
#include "app/core/cfg_folder.h"
#include "app/core/config_file.h"
#include "app/dock_layout.h"
#include "app/log_win.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "maps/map_layouts.h"
#include "ui/common/win_placement.h"

void APP::Jsonize(JsonIO& io)
{
	io("Cfg", cfg)("AppUpdate", update)("Devices", DeviceList)("MapLayouts", MapLayouts)("Discovery", Discovery)(
	    "Networks", NetworkFilter)("SaveLogPeriod", eventLog.Period)("SaveLogFolder", SaveLogFolder)(
	    "ExportLogFolder", ExportLogFolder)("ExportImportFolder", ExportImportFolder)("ImageFolder", ImageFolder)(
	    "Rules", rules)("BasicCode", basicCode)("Sql", sqlLog);
}

std::string APP::CfgFilePath(const std::string& extension) const
{
	return ::CfgFilePath(cfgFolderPath, extension);
}

std::string APP::GetCfgFolder() const
{
	// Sample files ask for it with every stored value: work it out once.
	static const std::string folder = DefaultCfgFolder();
	return folder;
}

// Every device ID named as {"Device": {"ID": n}} anywhere in `j` (rules, layouts).
static void ReserveNamedDeviceIds(const Json& j)
{
	if(j.is_object()) {
		auto it = j.find("Device");
		if(it != j.end() && it->is_object()) {
			auto id = it->find("ID");
			if(id != it->end() && id->is_number_integer())
				DeviceList.ReserveId(id->get<int>());
		}
		for(const auto& [key, value] : j.items())
			ReserveNamedDeviceIds(value);
	}
	else if(j.is_array())
		for(const Json& value : j)
			ReserveNamedDeviceIds(value);
}

bool APP::LoadCfg()
{
	std::string path = CfgFilePath(".cfg");
	CFG_LOAD_RESULT r = LoadJsonFile(
	    path,
	    [this](JsonIO& io) {
		    Jsonize(io);
		    // A device removed in an earlier run may still be named by a rule or a layout:
		    // its ID is never given to a new device.
		    if(io.IsLoading())
			    ReserveNamedDeviceIds(io.Value());
	    },
	    true);
	if(r.state == CFG_LOAD_RESULT::kDamaged) {
		pendingLoadReport = Format("Configuration file %s did not read whole (%s)", path, r.error);
		if(!r.badCopy.empty())
			pendingLoadReport += Format("; it was kept as %s", r.badCopy);
	}
	return r.state == CFG_LOAD_RESULT::kRead;
}

bool APP::SaveCfg()
{
	cfgSaves++;
	std::string path = CfgFilePath(".cfg");
	std::string error;
	if(SaveJsonFile(
	       path, [this](JsonIO& io) { Jsonize(io); }, &error))
		return true;
	Log(kAppLogSource, "Failure", Format("Configuration file %s was not saved: %s", path, error), std::nullopt);
	return false;
}

bool APP::LoadLayout()
{
	CFG_LOAD_RESULT r = LoadJsonFile(
	    CfgFilePath(".lay"), [this](JsonIO& io) { layout.Jsonize(io); }, false);
	LoadWinPlacement(layout[kAppWin], this);
	if(statusList) {
		SetColumnWidthsOf(statusList, layout[kDeviceStatusColWidths]);
		if(statusFit_ && !layout[kDeviceStatusColWidths].empty())
			statusFit_->Stop();
	}
	if(logList)
		SetColumnWidthsOf(logList, layout[kLogColWidths]);
	return r.state == CFG_LOAD_RESULT::kRead;
}

bool APP::SaveLayout()
{
	layoutSaves++;
	std::string path = CfgFilePath(".lay");
	std::string error;
	if(SaveJsonFile(
	       path, [this](JsonIO& io) { layout.Jsonize(io); }, &error))
		return true;
	Log(kAppLogSource, "Failure", Format("Window layout file %s was not saved: %s", path, error), std::nullopt);
	return false;
}

bool APP::SaveLayoutOnExit()
{
	bool changed = StoreWinPlacement(layout[kAppWin], this);
	auto storeColumns = [&](int slot, const QTreeView* list) {
		std::string widths = ColumnWidthsOf(list);
		if(widths != layout[slot]) {
			layout[slot] = widths;
			changed = true;
		}
	};
	storeColumns(kDeviceStatusColWidths, statusList);
	storeColumns(kLogColWidths, logList);
	// The arrangement is stored with the status view in its docked place.
	bool statusHidden = statusDock->isHidden();
	if(statusHidden)
		statusDock->show();
	changed |= StoreDockLayout(layout[kDockingWin], this);
	if(statusHidden)
		statusDock->hide();
	return changed ? SaveLayout() : true;
}
