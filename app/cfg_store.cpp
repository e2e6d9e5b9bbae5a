#include "app/cfg_store.h"

#include "app/core/app_document.h"
#include "app/core/cfg_folder.h"
#include "app/core/config_file.h"
#include "app/services.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/shell.h"

// Saves that the network causes come at most this often.
static constexpr qint64 kCfgSaveSpacingMs = 1000;

CFG_STORE::CFG_STORE(const std::string& folder, APP_DOC& doc, WINDOW_LAYOUT& layout, APP_SERVICES& services,
                     CLOCK& clock)
    : folder_(folder.empty() ? DefaultCfgFolder() : folder), doc_(doc), layout_(layout), services_(services),
      clock_(clock)
{
	saveTimer_.setSingleShot(true);
	QObject::connect(&saveTimer_, &QTimer::timeout, [this] { SaveCfg(); });
}

std::string CFG_STORE::FilePath(const std::string& extension) const
{
	return CfgFilePath(folder_, extension);
}

void CFG_STORE::Load()
{
	for(const char* extension : {".cfg", ".cfg.bad", ".lay", ".lay.bad"})
		RemoveStaleSaves(FilePath(extension));
	cfgRead = LoadCfg();
	LoadLayout();
}

bool CFG_STORE::LoadCfg()
{
	APP_DOC_LOAD load = doc_.Load(FilePath(".cfg"));
	loadReport_.insert(loadReport_.end(), load.report.begin(), load.report.end());
	if(!load.secretReport.empty())
		secretReport_ = load.secretReport;
	return load.read;
}

bool CFG_STORE::LoadLayout()
{
	const std::string path = FilePath(".lay");
	CFG_LOAD_RESULT r = LoadJsonFile(
	    path, [this](JsonIO& io) { layout_.Jsonize(io); }, true);
	std::vector<std::string> report = LoadReport("Window layout file", path, r);
	loadReport_.insert(loadReport_.end(), report.begin(), report.end());
	return r.state == CFG_LOAD_RESULT::kRead;
}

std::vector<std::string> CFG_STORE::TakeLoadReport()
{
	std::vector<std::string> lines = std::move(loadReport_);
	loadReport_.clear();
	if(!secretReport_.empty())
		lines.push_back(std::move(secretReport_));
	secretReport_.clear();
	return lines;
}

bool CFG_STORE::SaveCfg()
{
	cfgSaves++;
	lastSaveMs_ = clock_.MonotonicMs();
	saveTimer_.stop(); // this save carries what was waiting
	std::string path = FilePath(".cfg");
	std::string error;
	if(doc_.Save(path, error))
		return true;
	services_.Log(kAppLogSource, "Failure", Format("Configuration file %s was not saved: %s", path, error),
	              std::nullopt);
	return false;
}

void CFG_STORE::SaveCfgSoon()
{
	if(saveTimer_.isActive())
		return;
	const qint64 since = lastSaveMs_ < 0 ? kCfgSaveSpacingMs : clock_.MonotonicMs() - lastSaveMs_;
	if(since >= kCfgSaveSpacingMs) {
		SaveCfg();
		return;
	}
	saveTimer_.start(static_cast<int>(kCfgSaveSpacingMs - since));
}

void CFG_STORE::SaveWaitingCfg()
{
	if(saveTimer_.isActive())
		SaveCfg();
}

bool CFG_STORE::SaveLayout()
{
	layoutSaves++;
	std::string path = FilePath(".lay");
	std::string error;
	if(SaveJsonFile(
	       path, [this](JsonIO& io) { layout_.Jsonize(io); }, &error))
		return true;
	services_.Log(kAppLogSource, "Failure", Format("Window layout file %s was not saved: %s", path, error),
	              std::nullopt);
	return false;
}
