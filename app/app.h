#pragma once

// APP: the single main window and owner of everything that is not process-wide. It builds
// the bars and docked views, loads the configuration and window layout, starts the main
// loop and the controllers of the application's areas, and stops them on the way out.

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>

#include "app/app_title.h"
#include "app/cfg_store.h"
#include "app/core/app_document.h"
#include "app/core/window_layout.h"
#include "app/main_views.h"
#include "app/services.h"
#include "base/clock.h"
#include "base/shell.h"
#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"

class ACTIONS;
class AUTOMATION_CONTROLLER;
class DEVICES_CONTROLLER;
class DISCOVERY_CONTROLLER;
class DOCK_ARRANGEMENTS;
class LOG_CONTROLLER;
class MAIN_LOOP;
class MAPS_CONTROLLER;
class SETTINGS_CONTROLLER;
class TRAY_CONTROLLER;
class UPDATE_CONTROLLER;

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
	CFG_STORE store;         // the configuration and window-layout files

	// The views the window is made of.
	MAIN_VIEWS views;

	// The start-up step (the first turn of the main loop) and the way out.
	void Startup();
	void Exit();
	void Shutdown();
	// The window closed or "Exit" chosen: to the tray when it is used so, else the way out.
	void OnClose();
	// Stores the window's placement, the lists' column widths and the dock arrangement, and
	// writes the layout file when they changed.
	bool SaveLayoutOnExit();

	// Shell services for the core.
	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t> unixTime) override;
	void DeviceUpdated(DEVICE& device, int index) override;
	DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg) override;
	std::string GetCfgFolder() const override;
	bool GetShowDevIp() const override { return doc.cfg.ShowDevIp; }
	bool GetShowDevCtrlNode() const override { return doc.cfg.ShowDevCtrlNode; }

	// Services for the controllers.
	int ShowPrompt(int kind, const std::string& title, const std::string& text) override;
	WINDOW_LAYOUT& Layout() override { return layout; }
	bool SaveLayout() override;
	bool SaveCfg() override;
	void SaveCfgSoon() override;
	void ShowManual(const std::string& topic) override;

	// Menus, tool bars and tray icon: their entries, made once with the window.
	std::unique_ptr<ACTIONS> actions;
	// Every entry's enabled state, check mark and visibility from the current state.
	void UpdateActions();
	// The View menu's named arrangements of the docked views.
	std::unique_ptr<DOCK_ARRANGEMENTS> arrangements;
	std::unique_ptr<TRAY_CONTROLLER> tray;

	// The controllers of the application's areas, made with the window.
	std::unique_ptr<SETTINGS_CONTROLLER> settings;
	std::unique_ptr<LOG_CONTROLLER> logs;
	std::unique_ptr<AUTOMATION_CONTROLLER> automation;
	std::unique_ptr<MAPS_CONTROLLER> maps;
	std::unique_ptr<DISCOVERY_CONTROLLER> discovery;
	std::unique_ptr<UPDATE_CONTROLLER> updates;
	std::unique_ptr<DEVICES_CONTROLLER> devices;

	// The main loop, started with the window.
	std::unique_ptr<MAIN_LOOP> loop;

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

	CLOCK& clock_;
	bool exiting_ = false;
};

// The one main window; null until it is built and installed, and again once destroyed.
extern APP* theApp;

// Makes `app` the main window of the process: theApp and the shell services point at it.
void InstallMainWindow(APP* app);
