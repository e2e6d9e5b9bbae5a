#pragma once

// The event-log list: one row per logged event, each also appended to the log file of the
// current period in the configuration folder's "logs" folder. Earlier log files open in
// further lists of the same kind, which never write.

#include <string>

#include <QTreeView>

#include "app/core/log_file.h"
#include "base/clock.h"

class LOG_MODEL;

class LOG_WIN : public QTreeView {
	Q_OBJECT
public:
	explicit LOG_WIN(QWidget* parent = nullptr, CLOCK& clock = SystemClock());
	~LOG_WIN() override;

	int Period = kLogDaily;   // LOG_PERIOD; stored as "SaveLogPeriod"
	bool AutoScroll = true;   // after each new line the cursor goes to the last row

	// The log files go to `cfgFolder`/logs, created when the first file is opened.
	void SetFolder(const std::string& cfgFolder);
	const std::string& Folder() const { return folder_; }
	// The open log file's path, or for a loaded list the file's name.
	const std::string& FileName() const { return fileName_; }
	const std::string& AppName() const { return appName_; }
	bool ShowSource() const;

	void SetColumns(const std::string& appName, bool showSource);

	// The log file for today's date and Period.
	[[nodiscard]] std::string LogFileName() const;
	// Opens the file of the current period for appending; false (and lines only in the
	// list) when it cannot be opened. Lines logged later in another period go to that
	// period's file.
	bool OpenLogFile();
	void CloseLogFile();
	// Moves to the file of the current period when its name differs from FileName.
	void ReopenLogFile();

	// Appends one row stamped with the local time now, and the line to the log file;
	// returns the file line.
	std::string AddLine(const std::string& source, const std::string& type, const std::string& message);
	void Add(const std::string& source, const std::string& type, const std::string& message)
	{
		AddLine(source, type, message);
	}

	// Appends the rows of a saved log file; unreadable files and broken lines add nothing.
	void LoadLog(const std::string& path);

	// Writes the rows in their current order to `path`, replacing it: fields separated by
	// `columnSep`, rows ended by `lineSep`. False when the file cannot be written.
	bool ExportTo(const std::string& path, char columnSep, char lineSep) const;
	// Asks for the file to export to, starting in `folder`, which receives the folder finally
	// used; nothing happens when the user cancels.
	void ExportText(char columnSep, char lineSep, std::string& folder);

	void ToggleScroll();

	// Sorting as the column headers do it; column -1 puts the rows back in time order.
	void SortBy(int column, bool descending);
	int SortColumn() const;
	bool SortDescending() const;

	int RowCount() const;
	QString Cell(int row, int column) const;
	LOG_MODEL& Model() { return *model_; }

protected:
	void showEvent(QShowEvent* event) override;

private:
	void OnHeaderClicked(int column);

	CLOCK& clock_;
	LOG_MODEL* model_;
	LOG_FILE file_;
	std::string folder_ = "Logs";
	std::string fileName_;
	std::string appName_;
	bool logging_ = false;          // between OpenLogFile and CloseLogFile
	LOCAL_TIME fileDate_;           // the date the open file was chosen for
	bool widthsShared_ = false;     // initial column widths applied
};
