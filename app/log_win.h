#pragma once

// The event-log list: one row per logged event. The application writes the events to the
// log file (EVENT_LOG_FILE); earlier log files open in further lists of the same kind.
// A table view with rows of one fixed height: a batch of new rows costs the same however
// many rows the list already holds.

#include <cstdint>
#include <string>

#include <QTableView>

#include "eventlog/log_file.h"
#include "base/clock.h"

class LOG_MODEL;

class LOG_WIN : public QTableView {
	Q_OBJECT
public:
	explicit LOG_WIN(QWidget* parent = nullptr, CLOCK& clock = SystemClock());

	bool AutoScroll = true; // after each batch of new lines the cursor goes to the last row

	// The time stamp the Time column is made wide enough for.
	static const LOCAL_TIME kWidestLogTime;

	// For a loaded list, the folder and name of its file.
	const std::string& Folder() const { return folder_; }
	const std::string& FileName() const { return fileName_; }
	bool ShowSource() const;

	void SetColumns(const std::string& appName, bool showSource);

	// Appends one row stamped with `at` and returns it as a line of a log file (without
	// the source when the list shows none), valid until the next line is added. The rows
	// of one event-loop turn reach the view together (a shown list painted a moment ago
	// takes them at most every 40 ms); with AutoScroll the cursor then moves to the last
	// row, selecting nothing.
	const std::string& AddLine(const std::string& source, const std::string& type, const std::string& message,
	                           const LOCAL_TIME& at);
	// The same stamped with the local time now.
	const std::string& AddLine(const std::string& source, const std::string& type, const std::string& message)
	{
		return AddLine(source, type, message, clock_.LocalNow());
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

	// The rows and their texts, those of the current turn included.
	int RowCount() const;
	QString Cell(int row, int column) const;
	LOG_MODEL& Model() { return *model_; }

protected:
	void showEvent(QShowEvent* event) override;
	void hideEvent(QHideEvent* event) override;
	void paintEvent(QPaintEvent* event) override;
	void changeEvent(QEvent* event) override;

private:
	void OnHeaderClicked(int column);
	void OnRowsAdded();
	void FitRowHeight();
	void HoldBatches();
	void ReleaseBatchesInTime();
	void FollowRows(bool follow);

	CLOCK& clock_;
	LOG_MODEL* model_;
	QItemSelectionModel* rowHeaderSelection_; // the row header's own, which never changes
	std::string folder_;
	std::string fileName_;
	std::string appName_;
	bool widthsShared_ = false;   // initial column widths applied
	bool linesAdded_ = false;     // AddLine added rows the view has not shown yet
	std::int64_t paintedAt_ = -1; // the clock's MonotonicMs when the rows were last painted; -1 never
	std::int64_t releaseAt_ = 0;  // while the model holds batches: when they go to the view
	// The time text of the last line: the lines of one second share it.
	LOCAL_TIME timeAt_;
	std::string timeText_ = LogTimeText(timeAt_);
	std::string fileLine_; // the last line added, as the log file takes it
};
