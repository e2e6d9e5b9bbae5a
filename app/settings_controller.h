#pragma once

// SETTINGS_CONTROLLER: the application's own settings windows (application, tray, network),
// the About box and the manual, with its help window. It works on the configuration
// document and reaches the rest of the application through the services only.
// Implemented in app_settings.cpp, app_network.cpp and app_manual.cpp.

#include <QObject>
#include <functional>
#include <string>

class APP_DOC;
class APP_SERVICES;
class HelpWin;
class QWidget;

class SETTINGS_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs and of the help window (null in tests: dialogs of
	// their own); its title heads the About box.
	SETTINGS_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window);

	// Shows (true) or hides (false) the tray icon as the tray settings change; none set:
	// there is no icon to follow them.
	std::function<void(bool)> showTray;
	// Whether this build has an update server (the settings then offer the update check);
	// none set: it has none.
	std::function<bool()> hasUpdateServer;

	void AppSettings();
	void SysTraySettings();
	void NetworkSettings();
	void About();
	void ShowManual(const std::string& topic);
	void CreateHtmlManual();

	HelpWin* helpWin = nullptr; // the manual's window, once opened; a window of its own

private:
	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
};
