#pragma once

// The application's event log on disk: every logged event as one line in the log file of
// its period, in the configuration folder's "logs" folder. A run that crosses into another
// period goes on in that period's file.

#include <string>
#include <string_view>

#include "eventlog/log_file.h"
#include "base/clock.h"

class EVENT_LOG_FILE {
public:
	explicit EVENT_LOG_FILE(CLOCK& clock = SystemClock());
	EVENT_LOG_FILE(const EVENT_LOG_FILE&) = delete;
	EVENT_LOG_FILE& operator=(const EVENT_LOG_FILE&) = delete;

	int Period = kLogDaily; // LOG_PERIOD; stored as "SaveLogPeriod"

	// The log files go to `cfgFolder`/logs, created when the first file is opened.
	void SetFolder(const std::string& cfgFolder);
	const std::string& Folder() const { return folder_; }
	// The path of the file chosen last.
	const std::string& FileName() const { return fileName_; }
	// The log file for today's date and Period.
	[[nodiscard]] std::string LogFileName() const;
	// The local time on the log's clock, the time an event logged now is stamped with.
	[[nodiscard]] LOCAL_TIME Now() const { return clock_.LocalNow(); }

	// Opens the file of the current period for appending; false (and no lines written) when
	// it cannot be opened. Events written later in another period go to that period's file.
	bool Open();
	void Close();
	// Moves to the file of the current period when its name differs from FileName.
	void Reopen();

	// Appends `line`, the line of an event logged at `at`, to the file; an event of
	// another day than the open file's first moves to its period's file. Nothing is
	// written between Close and Open, nor while no file could be opened.
	void Write(std::string_view line, const LOCAL_TIME& at);
	void Write(std::string_view line) { Write(line, Now()); }

private:
	void ReopenAt(const LOCAL_TIME& at);

	CLOCK& clock_;
	LOG_FILE file_;
	std::string folder_ = "Logs";
	std::string fileName_;
	bool logging_ = false; // between Open and Close
	LOCAL_TIME fileDate_;  // the date the open file was chosen for
};
