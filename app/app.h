#pragma once

// APP: the single main window and owner of everything that is not process-wide. It builds
// the bars and docked views, loads the configuration and window layout, and drives every
// other subsystem from its timers on the GUI thread.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app_document.h"
#include "app/services.h"
#include "eventlog/event_log_file.h"
#include "app/core/second_counter.h"
#include "eventlog/sql_log.h"
#include "app/core/window_layout.h"
#include "base/clock.h"
#include "base/shell.h"
#include "coap/coap_server.h"
#include "ui/common/window_owner.h"

class ACTIONS;
class AUTOMATION_CONTROLLER;
class COLUMN_FIT;
class DEVICES_CONTROLLER;
class DISCOVERY_CONTROLLER;
class LOG_CONTROLLER;
class LOG_WIN;
class MAPS_CONTROLLER;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class SETTINGS_CONTROLLER;
class UPDATE_CONTROLLER;
class DEVICE_LIST;
struct DEVICE_CTRL;
class WithWizzWin;

class APP : public QMainWindow, public SHELL, public APP_SERVICES {
	Q_OBJECT
public:
	// `cfgFolder` empty: the default configuration folder. `noLoad`: start from the
	// defaults without reading the stored files.
	APP(const std::string& cfgFolder, bool noLoad, CLOCK& clock = SystemClock());
	~APP() override;

	// Stored state.
	WINDOW_LAYOUT layout;
	SQL_LOG sqlLog;
	EVENT_LOG_FILE eventLog; // the event log's file; the list shows the same events
	APP_DOC doc;             // the configuration file's content
	COAP_SERVER localServer; // the application as a CoAP device; served once it is opened
	std::string cfgFolderPath;

	// Timer bodies.
	void Startup();
	void PollTick();
	void SecondTick();
	void ReadReadySockets();
	void RefreshIfChanged();

	void Exit();
	void Shutdown();
	void OnClose();
	void HideWindow();

	// Configuration and window-layout files.
	std::string CfgFilePath(const std::string& extension) const;
	bool LoadCfg();
	bool SaveCfg() override;
	void SaveCfgSoon() override;
	bool LoadLayout();
	bool SaveLayout() override;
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
	QLabel* statusText = nullptr;
	QSystemTrayIcon* trayIcon = nullptr;

	// Shell services for the core.
	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t> unixTime) override;
	void DeviceUpdated(DEVICE& device, int index) override;
	DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg) override;
	std::string GetCfgFolder() const override;
	bool GetShowDevIp() const override { return doc.cfg.ShowDevIp; }
	bool GetShowDevCtrlNode() const override { return doc.cfg.ShowDevCtrlNode; }

	// Operations of the device windows and tray, completed by their own parts.
	void Wizz(bool firstStart);
	// The one-second step of the setup's wait for discovery answers: fills the progress bar
	// by a fifth, and ends the wait once it is full.
	void NetworkScanProgress(WithWizzWin& win);
	void UpdateTrayIcon();
	void ShowScrollState();

	// Scrolling of the main log.
	void ScrollLog();
	// The space bar: ScrollLog, unless a text field has the keyboard.
	void ScrollKey();

	// Menus, tool bars and tray icon: their entries, made once with the window.
	std::unique_ptr<ACTIONS> actions;
	// Every entry's enabled state, check mark and visibility from the current state.
	void UpdateActions();
	// The View menu's entries: the docked views, `save` and the saved arrangements.
	void ViewMenu(QMenu* menu, QAction* save);
	void TrayClick();
	void TrayShow();
	void TrayExit();
	// Named arrangements of the docked views (View menu).
	void SaveArrangement(const std::string& name);
	bool ApplyArrangement(const std::string& name);
	bool DeleteArrangement(const std::string& name);
	std::vector<std::string> ArrangementNames() const;

	// The controllers of the application's areas, made with the window.
	std::unique_ptr<SETTINGS_CONTROLLER> settings;
	std::unique_ptr<LOG_CONTROLLER> logs;
	std::unique_ptr<AUTOMATION_CONTROLLER> automation;
	std::unique_ptr<MAPS_CONTROLLER> maps;
	std::unique_ptr<DISCOVERY_CONTROLLER> discovery;
	std::unique_ptr<UPDATE_CONTROLLER> updates;
	std::unique_ptr<DEVICES_CONTROLLER> devices;

	// Services for the controllers.
	int ShowPrompt(int kind, const std::string& title, const std::string& text) override;
	WINDOW_LAYOUT& Layout() override { return layout; }
	void ShowManual(const std::string& topic) override;

	// Lines to log once the log exists (set while loading the files).
	std::vector<std::string> pendingLoadReport;
	std::string pendingSecretReport; // stored secrets that could not be read, said once

	// Counts kept for tests: how often the assisted setup ran and each file was written.
	int wizzRuns = 0;
	// Off: the assisted setup only counts its runs and shows nothing (tests of other
	// windows, whose first event loop runs the start-up step over an empty configuration).
	bool wizzWindow = true;
	int cfgSaves = 0;
	int layoutSaves = 0;

	QSize minimumSizeHint() const override;

signals:
	// Devices or their values changed (new values, a state, a device going offline): the
	// windows that show a device's data look at it again.
	void DevicesChanged();

protected:
	void closeEvent(QCloseEvent* event) override;
	void changeEvent(QEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;

private:
	void SetupBars();
	void SetupDocking();
	void SetupTray();
	void SetupScrollKey();
	void ArmTimers();
	void ArmSecondTimer();
	void DeviceStep();
	QDockWidget* AddDock(const QString& objectName, const QString& title, QWidget* body);

	CLOCK& clock_;
	SECOND_COUNTER seconds_;
	QTimer* secondTimer_ = nullptr;
	QTimer* deviceTimer_ = nullptr; // the devices' per-second steps, spread over the second
	QSocketNotifier* pollNotifier_ = nullptr;
	QToolBar* toolBar_ = nullptr;
	QToolBar* logToolBar_ = nullptr;
	QToolBar* statusToolBar_ = nullptr;
	COLUMN_FIT* statusFit_ = nullptr; // the status list's widths while none are stored
	bool inPoll_ = false, inSecond_ = false;
	bool inRead_ = false;
	bool inDeviceStep_ = false;
	bool exiting_ = false;
	// Saves the network asks for, gathered: at most one a second.
	QTimer* cfgSaveTimer_ = nullptr;
	qint64 lastCfgSaveMs_ = -1; // monotonic, of the last save of the configuration
	bool cfgRead_ = false;      // a configuration file was read at start
};

// The one main window; null until it is built and installed, and again once destroyed.
extern APP* theApp;

// Makes `app` the main window of the process: theApp and the shell services point at it.
void InstallMainWindow(APP* app);

// True when the start-up step should open the assisted setup: no configuration file was
// read (a first start) and nothing is configured.
bool NeedsAssistedSetup(bool cfgRead, int deviceCount, int discoverCount, int ruleCount, const std::string& basicCode);

// The image of a control in the tree: by its class, active or not.
int GetCtrlImage(const DEVICE_CTRL& ctrl, bool active);

// The suffix of the tray icon's tooltip for these counts of devices.
std::string TrayTooltipSuffix(int offline, int alerted);

// The application title.
QString GetAppTitle();
