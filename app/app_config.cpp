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
#include "ui/common/win_placement.h"

// Reads and writes two files in cfgFolderPath, one for the document and one for the window layout.
// Both loads add to pendingLoadReport, and a save that fails is logged and returns false. SaveCfg
// stamps the time that SaveCfgSoon measures its spacing from, and SaveLayoutOnExit gathers
// geometry, column widths and docks into layout before it calls SaveLayout.
std::string APP::CfgFilePath(const std::string& extension) const
{
	return ::CfgFilePath(cfgFolderPath, extension);
}

std::string APP::GetCfgFolder() const
{
	// Sample files go beside the configuration they belong to (worked out once, at start).
	return cfgFolderPath;
}

bool APP::LoadCfg()
{
	APP_DOC_LOAD load = doc.Load(CfgFilePath(".cfg"));
	pendingLoadReport.insert(pendingLoadReport.end(), load.report.begin(), load.report.end());
	// An empty result does not overwrite a report still waiting from an earlier load.
	if(!load.secretReport.empty())
		pendingSecretReport = load.secretReport;
	return load.read;
}

bool APP::SaveCfg()
{
	cfgSaves++;
	// Stamped before the write, so a failed save counts for the spacing too and is not repeated at
	// once.
	lastCfgSaveMs_ = clock_.MonotonicMs();
	if(cfgSaveTimer_)
		cfgSaveTimer_->stop(); // this save carries what was waiting
	std::string path = CfgFilePath(".cfg");
	std::string error;
	if(doc.Save(path, error))
		return true;
	Log(kAppLogSource, "Failure", Format("Configuration file %s was not saved: %s", path, error), std::nullopt);
	return false;
}

// Saves that the network causes come at most this often.
static constexpr qint64 kCfgSaveSpacingMs = 1000;

void APP::SaveCfgSoon()
{
	// The waiting save writes doc as it is when the timer fires, so it covers this change as well.
	if(cfgSaveTimer_ && cfgSaveTimer_->isActive())
		return;
	// A negative time counts as a full spacing and saves at once. With the last save 300 ms ago,
	// the timer runs for the remaining 700 ms.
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
		// Stored widths take precedence over statusFit_, which keeps running while none are
		// stored.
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
	// The operator does not short-circuit: the docks are stored even when changed is already true.
	changed |= StoreDockLayout(layout[kDockingWin], this);
	if(statusHidden)
		statusDock->hide();
	return changed ? SaveLayout() : true;
}
