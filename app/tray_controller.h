#pragma once

// TRAY_CONTROLLER: the tray icon of the main window, as the configuration's tray options
// ask: its image and tooltip follow the devices' states, a click (single or double, as
// chosen) hides or shows the window, and its menu is the tray menu.

#include <QObject>
#include <functional>
#include <string>

class APP_DOC;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TRAY_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the window the icon hides and shows.
	TRAY_CONTROLLER(const APP_DOC& doc, QWidget& window);

	// Makes the icon, with the menu that `fillMenu` fills, when the desktop offers a tray;
	// shown when the options ask for it.
	void Setup(const std::function<void(QMenu*)>& fillMenu);

	// SystemTrayUse as it applies here: 0 when the desktop offers no tray.
	int Use() const;
	// Shows (true) or hides the icon, as the tray settings change.
	void ShowIcon(bool show);
	// The icon's image and tooltip from the devices' states.
	void Update();

	// The icon clicked: the window hides when it is shown, and shows when it is not.
	void Click();
	void ShowWindow();
	void HideWindow();

	QSystemTrayIcon* icon = nullptr; // none while the desktop offers no tray

private:
	const APP_DOC& doc_;
	QWidget& window_;
};

// The suffix of the tray icon's tooltip for these counts of devices.
std::string TrayTooltipSuffix(int offline, int alerted);
