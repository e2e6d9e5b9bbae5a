#pragma once

// ACTIONS: every entry of the menu bar, the main and status tool bars, the device tree's
// and status list's context menus and the tray icon's menu, made once when the main
// window is built. An accelerator therefore works whether or not its menu was ever opened;
// the menus and bars show the same actions. Update sets every entry's enabled state, check
// mark and visibility from the current state: it runs when the device list, a selection or
// a setting changes and when a menu is about to show.

#include <QString>
#include <array>

class APP;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

enum class ACT {
	// File
	ViewLog,
	ExportLog,
	ExportRules,
	ImportRules,
	ExportBasic,
	ImportBasic,
	HideInTray,
	ExitApp,
	CompleteExit,
	ExitToTray,
	// Settings
	SystemSettings,
	NetworkSettings,
	AutoDiscovery,
	AssistedSetup,
	SysTray,
	SqlSettings,
	LogSettings,
	ScrollLog,
	// Devices, main form (menu bar and main tool bar)
	NewDevice,
	ManageDevices,
	ViewDevice,
	DeviceCtrls,
	SetActuator,
	SetActuatorGroup,
	Query,
	AvCharts,
	Chart,
	DeviceCounts,
	Rules,
	Basic,
	// Devices, device tree form
	TreeManageDevice,
	TreeViewDevice,
	TreeDeviceCtrls,
	TreeSetActuator,
	TreeQuery,
	TreeAvCharts,
	TreeChart,
	TreeDeviceCounts,
	// Devices, status list form (its context menu and the status view's tool bar)
	StatusDeviceCtrls,
	StatusSetActuator,
	StatusQuery,
	StatusAvCharts,
	StatusChart,
	// Layouts
	NewLayout,
	Layouts,
	// View
	SaveArrangement,
	// Help
	Manual,
	HtmlManual,
	About,
	CheckUpdates,
	// The tray icon's menu
	TrayShow,
	TrayHide,
	TrayAbout,
	TrayExit,
	Count,
	// Not entries: a separator in menus and tool bars, and one in menus only.
	Separator,
	MenuSeparator
};

enum class DEVICE_FORM { Main, Tree, Status };

class ACTIONS {
public:
	explicit ACTIONS(APP& app);

	QAction* Get(ACT id) const { return actions_[static_cast<size_t>(id)]; }

	// The six menus of the menu bar, with their access keys.
	void FillMenuBar(QMenuBar* bar);
	// The main tool bar: the Devices menu's main form and the Settings menu, entries with
	// images only.
	void FillMainToolBar(QToolBar* bar);
	// The status view's tool bar: the status list form.
	void FillStatusToolBar(QToolBar* bar);
	// A Devices menu in one of its forms; the tree form is empty while the tree's current
	// node is the root or there is none.
	void FillDevicesMenu(QMenu* menu, DEVICE_FORM form);
	void FillTrayMenu(QMenu* menu);

	void Update();

private:
	void Fill(QMenu* menu, const ACT* ids, size_t count);
	void FillBar(QToolBar* bar, const ACT* ids, size_t count);

	APP& app_;
	std::array<QAction*, static_cast<size_t>(ACT::Count)> actions_{};
};

// The text an entry was given, before its access key was chosen.
QString GivenText(const QAction* action);

// Gives each entry of `menu` an access key of its own (AssignAccessKeys).
void SetAccessKeys(QMenu* menu);
