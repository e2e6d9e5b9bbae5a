#pragma once

// LOG_CONTROLLER: the event log's operations beside the main log view: its scrolling,
// earlier logs opened in views of their own and their column sort, the export, the log
// settings, and the SQL log's settings and connection. It works on the configuration
// document and reaches the rest of the application through the services only. Implemented
// in app_log.cpp and app_sql.cpp.

#include <QObject>
#include <functional>
#include <vector>

class APP_DOC;
class APP_SERVICES;
class EVENT_LOG_FILE;
class LOG_WIN;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class SQL_LOG;

class LOG_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs and the window earlier logs dock into (null in
	// tests: dialogs of their own, and no views); `eventLog` the log file, whose folder is
	// offered for earlier logs; `sqlLog` the SQL log that its settings connect.
	LOG_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QMainWindow* window, const EVENT_LOG_FILE& eventLog,
	               SQL_LOG& sqlLog);

	// The main log's list and its docked view, once made.
	LOG_WIN* mainList = nullptr;
	QDockWidget* mainDock = nullptr;
	// The status bar's text that says whether the main log scrolls, once made; and what
	// follows a change of it (the menus' check mark). None set: nothing shows it.
	QLabel* scrollState = nullptr;
	std::function<void()> updateActions;

	// The main log's scrolling: halted, or going on again.
	void ScrollLog();
	// The space bar: ScrollLog, unless a text field has the keyboard.
	void ScrollKey();
	// Makes the window's space-bar shortcut for ScrollKey.
	void SetupScrollKey();
	void ShowScrollState();

	std::vector<QDockWidget*> logViews; // earlier logs opened with ViewLog
	void ViewLog(bool docked);
	void ExportLog();
	void LogSettings();
	// The tool bar of a log view: the column sort, and for the main view "View earlier log".
	void LogViewMenu(QToolBar* bar, QDockWidget* view);
	void SortLogMenu(QMenu* menu, LOG_WIN* list);
	void SortLog(LOG_WIN* list, int order);
	int SortLogState(const LOG_WIN* list) const;
	void CloseLogView(QDockWidget* view);
	void RemoveLogView(QDockWidget* view);

	void SqlSettings();
	// Opens the SQL log's session for its settings (the worker reports a failure).
	void ConnectSqlLog();

private:
	APP_DOC& doc_;
	APP_SERVICES& services_;
	QMainWindow* window_;
	const EVENT_LOG_FILE& eventLog_;
	SQL_LOG& sqlLog_;
};
