#include "eventlog/event_log_file.h"

#include <sys/stat.h>

EVENT_LOG_FILE::EVENT_LOG_FILE(CLOCK& clock) : clock_(clock) {}

void EVENT_LOG_FILE::SetFolder(const std::string& cfgFolder)
{
	folder_ = cfgFolder + "/logs";
}

std::string EVENT_LOG_FILE::LogFileName() const
{
	return ::LogFileName(folder_, Period, clock_.LocalNow());
}

bool EVENT_LOG_FILE::Open()
{
	logging_ = true;
	fileDate_ = clock_.LocalNow();
	fileName_ = ::LogFileName(folder_, Period, fileDate_);
	// The folder is made when the first file goes into it.
	::mkdir(folder_.c_str(), 0755);
	return file_.Open(fileName_);
}

void EVENT_LOG_FILE::Close()
{
	logging_ = false;
	file_.Close();
}

void EVENT_LOG_FILE::Reopen()
{
	ReopenAt(clock_.LocalNow());
}

void EVENT_LOG_FILE::ReopenAt(const LOCAL_TIME& at)
{
	const std::string name = ::LogFileName(folder_, Period, at);
	fileDate_ = at;
	if(name == fileName_ && file_.IsOpen())
		return;
	fileName_ = name;
	::mkdir(folder_.c_str(), 0755);
	file_.Open(fileName_);
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void EVENT_LOG_FILE::Write(std::string_view line, const LOCAL_TIME& at)
{
	// A run that crosses into another period starts that period's file.
	if(logging_ && (at.day != fileDate_.day || at.month != fileDate_.month || at.year != fileDate_.year))
		ReopenAt(at);
	file_.Write(line);
}
