#pragma once

// The event-log list: one row per logged event, mirrored into the log file of the run.

#include <QTreeView>
#include <cstdio>
#include <string>

class QStandardItemModel;

class LOG_WIN : public QTreeView {
	Q_OBJECT
public:
	explicit LOG_WIN(QWidget* parent = nullptr);
	~LOG_WIN() override;

	int Period = 0;        // log-file period: 0 day, 1 week, 2 month, 3 year
	bool AutoScroll = true;

	// The log files go to `cfgFolder`/logs.
	void SetFolder(const std::string& cfgFolder);
	void SetColumns(const std::string& appName, bool showSource);
	bool OpenLogFile();
	void CloseLogFile();
	// Appends one line stamped with the local time now.
	void Add(const std::string& source, const std::string& type, const std::string& message);

	int RowCount() const;
	QString Cell(int row, int column) const;

private:
	QStandardItemModel* model_;
	std::string folder_ = "Logs";
	std::string appName_;
	bool showSource_ = false;
	std::FILE* file_ = nullptr;
};
