// The configuration file (".cfg", the whole application state) and the window-layout file
// (".lay") of the main window.

#include "app/app.h"

#include <QDockWidget>
#include <QTimer>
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
#include "security/crypto/secret_store.h"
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
	// Sample files go beside the configuration they belong to (worked out once, at start).
	return cfgFolderPath;
}

// Every device ID named as {"Device": {"ID": n}} anywhere in `j` (rules, layouts).
static void ReserveNamedDeviceIds(const JSON_VIEW& j)
{
	if(j.IsObject()) {
		JSON_VIEW id = j.Find("Device").Find("ID");
		if(id.Kind() == JSON_KIND::kInt)
			DeviceList.ReserveId(static_cast<int>(id.Int()));
		else if(id.Kind() == JSON_KIND::kUnsigned)
			DeviceList.ReserveId(static_cast<int>(id.Unsigned()));
		for(JSON_CURSOR c = j.Items(); !c.Done(); c.Next()) {
			JSON_VIEW value = c.Value();
			// A key given twice counts with its last value only.
			if(value.IsObject() || value.IsArray())
				if(j.Find(c.Key()) == value)
					ReserveNamedDeviceIds(value);
		}
	}
	else if(j.IsArray())
		for(JSON_CURSOR c = j.Items(); !c.Done(); c.Next())
			ReserveNamedDeviceIds(c.Value());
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
			    ReserveNamedDeviceIds(io.In());
	    },
	    true);
	std::vector<std::string> report = LoadReport("Configuration file", path, r);
	pendingLoadReport.insert(pendingLoadReport.end(), report.begin(), report.end());
	SECRET_STORE::UNREADABLE unread = TheSecretStore().TakeUnreadable();
	if(unread.count > 0)
		pendingSecretReport =
		    Format("%d stored secret%s could not be read (%s); kept in the configuration file as %s", unread.count,
		           unread.count == 1 ? "" : "s", unread.why, unread.count == 1 ? "it was" : "they were");
	return r.state == CFG_LOAD_RESULT::kRead;
}

bool APP::SaveCfg()
{
	cfgSaves++;
	lastCfgSaveMs_ = clock_.MonotonicMs();
	if(cfgSaveTimer_)
		cfgSaveTimer_->stop(); // this save carries what was waiting
	std::string path = CfgFilePath(".cfg");
	std::string error;
	if(SaveJsonFile(
	       path, [this](JsonIO& io) { Jsonize(io); }, &error))
		return true;
	Log(kAppLogSource, "Failure", Format("Configuration file %s was not saved: %s", path, error), std::nullopt);
	return false;
}

// Saves that the network causes come at most this often.
static constexpr qint64 kCfgSaveSpacingMs = 1000;

void APP::SaveCfgSoon()
{
	if(cfgSaveTimer_ && cfgSaveTimer_->isActive())
		return;
	const qint64 since = lastCfgSaveMs_ < 0 ? kCfgSaveSpacingMs : clock_.MonotonicMs() - lastCfgSaveMs_;
	if(since >= kCfgSaveSpacingMs) {
		SaveCfg();
		return;
	}
	if(!cfgSaveTimer_) {
		cfgSaveTimer_ = new QTimer(this);
		cfgSaveTimer_->setSingleShot(true);
		connect(cfgSaveTimer_, &QTimer::timeout, this, [this] { SaveCfg(); });
	}
	cfgSaveTimer_->start(static_cast<int>(kCfgSaveSpacingMs - since));
}

bool APP::LoadLayout()
{
	const std::string path = CfgFilePath(".lay");
	CFG_LOAD_RESULT r = LoadJsonFile(
	    path, [this](JsonIO& io) { layout.Jsonize(io); }, true);
	std::vector<std::string> report = LoadReport("Window layout file", path, r);
	pendingLoadReport.insert(pendingLoadReport.end(), report.begin(), report.end());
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
	auto storeColumns = [&](int slot, const auto* list) {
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
