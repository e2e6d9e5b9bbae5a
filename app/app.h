#pragma once

// APP: the single main window and owner of everything that is not process-wide. It builds
// the bars and docked views, loads the configuration and window layout, and drives every
// other subsystem from its timers on the GUI thread.

#include <QMainWindow>
#include <optional>
#include <string>
#include <vector>

#include "app/app_cfg.h"
#include "app/app_update.h"
#include "app/second_counter.h"
#include "app/sql_log.h"
#include "app/window_layout.h"
#include "automation/rules.h"
#include "base/clock.h"
#include "base/shell.h"

class LOG_WIN;
class MAP;
class QDockWidget;
class QLabel;
class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QTreeWidget;

class APP : public QMainWindow, public SHELL {
	Q_OBJECT
public:
	// `cfgFolder` empty: the default configuration folder. `noLoad`: start from the
	// defaults without reading the stored files.
	APP(const std::string& cfgFolder, bool noLoad, CLOCK& clock = SystemClock());
	~APP() override;

	// Stored state.
	WINDOW_LAYOUT layout;
	APP_CFG cfg;
	RULES rules;
	std::string basicCode;
	std::string SaveLogFolder, ExportLogFolder, ExportImportFolder, ImageFolder;
	APP_UPDATE update;
	SQL_LOG sqlLog;
	std::string cfgFolderPath;
	int chartPeriod = 2;
	QWidget* devicesFoundWin = nullptr;  // the open "Devices Found" window

	// Timer bodies.
	void Startup();
	void PollTick();
	void BasicTick();
	void SecondTick();

	void Exit();
	void Shutdown();
	void OnClose();
	void HideWindow();

	// Configuration and window-layout files.
	void Jsonize(JsonIO& io);
	std::string CfgFilePath(const std::string& extension) const;
	bool LoadCfg();
	bool SaveCfg() override;
	bool LoadLayout();
	bool SaveLayout();
	bool SaveLayoutOnExit();

	// SystemTrayUse as it applies here: 0 when the desktop offers no tray.
	int TrayUse() const;

	// Views.
	QTreeWidget* tree = nullptr;
	QTreeWidget* statusList = nullptr;
	LOG_WIN* logList = nullptr;
	QDockWidget* ribbonDock = nullptr;
	QDockWidget* statusDock = nullptr;
	QDockWidget* logDock = nullptr;
	std::vector<QDockWidget*> mapDocks;
	QLabel* statusText = nullptr;
	QSystemTrayIcon* trayIcon = nullptr;

	// Shell services for the core.
	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t> unixTime) override;
	void DeviceUpdated(DEVICE& device, int index) override;
	DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg) override;
	std::string GetCfgFolder() const override;
	bool GetShowDevIp() const override { return cfg.ShowDevIp; }
	bool GetShowDevCtrlNode() const override { return cfg.ShowDevCtrlNode; }

	// Operations of the device windows, layouts and tray, completed by their own parts.
	void Wizz(bool firstStart);
	void ScanningTick();
	void RefreshMapsDevCtrl(DEVICE& device, int index);
	void FlashMaps();
	DEVICE* AddDiscoveredDevice(const std::string& sender, int adapter, bool create, const COAP_MSG& msg);
	void UpdateDeviceNode(DEVICE& device);
	void UpdateControlNode(DEVICE& device, int ctrl);
	void UpdateControlStatus(DEVICE& device, int ctrl);
	void UpdateTrayIcon();
	void RefreshDeviceStatus();
	void ShowScrollState();

	// Update checker: the handlers of a finished check and a finished download.
	void UpdateCheckDone();
	void DownloadDone();

	// The event log's views and dialogs.
	std::vector<QDockWidget*> logViews;  // earlier logs opened with ViewLog
	void ViewLog(bool docked);
	void ExportLog();
	void LogSettings();
	void ScrollLog();
	void LogViewMenu(QToolBar* bar, QDockWidget* view);
	void SortLogMenu(QMenu* menu, LOG_WIN* list);
	void SortLog(LOG_WIN* list, int order);
	int SortLogState(const LOG_WIN* list) const;
	void CloseLogView(QDockWidget* view);
	void RemoveLogView(QDockWidget* view);

	// A line to log once the log exists (set while loading).
	std::string pendingLoadReport;

	// Counts kept for tests: how often each timer body ran.
	int wizzRuns = 0;

	QSize minimumSizeHint() const override;

protected:
	void closeEvent(QCloseEvent* event) override;
	void changeEvent(QEvent* event) override;

private:
	void SetupBars();
	void SetupUpdate();
	void SetupDocking();
	void SetupTray();
	void ArmTimers();
	void ArmSecondTimer();
	void FileMenu(QMenu* menu);
	QDockWidget* AddDock(const QString& objectName, const QString& title, QWidget* body);

	CLOCK& clock_;
	SECOND_COUNTER seconds_;
	QTimer* secondTimer_ = nullptr;
	QSocketNotifier* pollNotifier_ = nullptr;
	QToolBar* toolBar_ = nullptr;
	QToolBar* logToolBar_ = nullptr;
	QMenu* viewMenu_ = nullptr;
	bool inPoll_ = false, inBasic_ = false, inSecond_ = false;
	bool exiting_ = false;
};

// The one main window; null until it is built and installed, and again once destroyed.
extern APP* theApp;

// Makes `app` the main window of the process: theApp and the shell services point at it.
void InstallMainWindow(APP* app);

// True when the start-up step should open the assisted setup: nothing is configured.
bool NeedsAssistedSetup(int deviceCount, int discoverCount, int ruleCount, const std::string& basicCode);

// The application title.
QString GetAppTitle();
