// The menu bar, the main tool bar, the device menus in their three forms and the tray
// icon's menu.

#include "app/app.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>

#include "app/bar.h"
#include "app/discovery_controller.h"
#include "app/log_controller.h"
#include "app/log_win.h"
#include "app/settings_controller.h"
#include "app/update_controller.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"

void APP::SetupBars()
{
	// The menu bar and the tool bar share one row: the menus take what they need, the
	// tool bar the rest (its overflow entries go behind its extension button).
	QWidget* row = new QWidget(this);
	row->setObjectName("Bars");
	QHBoxLayout* box = new QHBoxLayout(row);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QMenuBar* bar = new QMenuBar(row);
	bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
	box->addWidget(bar);
	struct SUB {
		const char* title;
		void (APP::*fill)(BAR&);
	};
	const SUB subs[] = {
	    {QT_TR_NOOP("File"), &APP::FileMenu},           {QT_TR_NOOP("Settings"), &APP::SettingsMenu},
	    {QT_TR_NOOP("Devices"), &APP::MainDevicesMenu}, {QT_TR_NOOP("Layouts"), &APP::LayoutsMenu},
	    {QT_TR_NOOP("View"), &APP::ViewMenu},           {QT_TR_NOOP("Help"), &APP::HelpMenu},
	};
	for(const SUB& sub : subs) {
		QMenu* menu = bar->addMenu(tr(sub.title));
		menu->setObjectName(QString(sub.title) + "Menu");
		auto fill = sub.fill;
		connect(menu, &QMenu::aboutToShow, this, [this, menu, fill] {
			menu->clear();
			BAR b(menu);
			(this->*fill)(b);
		});
	}

	// The tool bar shares the menu bar's row, to the right of the menus.
	toolBar_ = new QToolBar(tr("Tool bar"), row);
	toolBar_->setObjectName("MainToolBar");
	toolBar_->setIconSize(QSize(16, 16));
	box->addWidget(toolBar_, 1);
	setMenuWidget(row);
	MainToolBar();
}

void APP::MainToolBar()
{
	if(!toolBar_)
		return;
	toolBar_->clear();
	BAR b(toolBar_);
	DevicesMenu(b, false, false);
	b.Separator();
	SettingsMenu(b);
}

void APP::FileMenu(BAR& bar)
{
	QStyle* style = this->style();
	auto both = [&](const QString& text, const QIcon& icon, std::function<void()> action) {
		if(QAction* a = bar.Both(text, -1, std::move(action)))
			a->setIcon(icon);
	};
	both(tr("View log.."), style->standardIcon(QStyle::SP_DialogOpenButton), [this] { logs->ViewLog(false); });
	both(tr("Export log.."), style->standardIcon(QStyle::SP_FileDialogDetailedView), [this] { logs->ExportLog(); });
	bar.Separator();
	bar.Both(tr("Export rules.."), IMAGECLASS::ExportRules, [this] { ExportRules(); });
	bar.Both(tr("Import rules.."), IMAGECLASS::ImportRules, [this] { ImportRules(); });
	bar.Separator();
	bar.Both(tr("Export BASIC code.."), IMAGECLASS::ExportBasic, [this] { ExportBasic(); });
	bar.Both(tr("Import BASIC code.."), IMAGECLASS::ImportBasic, [this] { ImportBasic(); });
	bar.Separator();
	switch(TrayUse()) {
	case 1:
		bar.MenuOnly(tr("Hide in system tray"), -1, [this] { HideWindow(); });
		bar.MenuOnly(tr("E&xit"), -1, [this] { OnClose(); });
		break;
	case 2:
		bar.MenuOnly(tr("Complete exit"), -1, [this] { Exit(); });
		bar.MenuOnly(tr("E&xit to system tray"), -1, [this] { OnClose(); });
		break;
	default: break;
	}
}

void APP::SettingsMenu(BAR& bar)
{
	bar.Both(tr("System settings.."), IMAGECLASS::SpannerCog16, [this] { settings->AppSettings(); });
	bar.Both(tr("Network settings.."), IMAGECLASS::Networks, [this] { settings->NetworkSettings(); });
	bar.Both(tr("Auto discovery.."), IMAGECLASS::Mag, [this] { discovery->BackgroundDiscoverySettings(true); });
	bar.Both(tr("Assisted setup.."), IMAGECLASS::Wizz16, [this] { Wizz(false); });
	bar.Separator(true);
	bar.MenuOnly(tr("System tray.."), IMAGECLASS::Device, [this] { settings->SysTraySettings(); });
	bar.Separator(true);
	bar.MenuOnly(tr("SQL Settings.."), IMAGECLASS::SqlSettings, [this] { logs->SqlSettings(); });
	bar.MenuOnly(tr("Log Settings.."), IMAGECLASS::LogSettings, [this] { logs->LogSettings(); });
	if(QAction* scroll = bar.Both(tr("Scroll log"), IMAGECLASS::Scroll16, [this] { ScrollLog(); })) {
		// The window's own space-bar shortcut does the work (SetupScrollKey); the menu entry
		// only shows the key, and its context never matches while the window has the keyboard.
		if(bar.IsMenu()) {
			scroll->setShortcut(QKeySequence(Qt::Key_Space));
			scroll->setShortcutContext(Qt::WidgetShortcut);
		}
		scroll->setCheckable(true);
		scroll->setChecked(logList->AutoScroll);
	}
}

void APP::MainDevicesMenu(BAR& bar)
{
	DevicesMenu(bar, false, false);
}

void APP::DevicesMenu(BAR& bar, bool statusForm, bool treeForm)
{
	const bool main = !statusForm && !treeForm;
	const bool devices = DeviceList.GetCount() > 0;
	const bool row = statusForm && HasStatusRow();
	if(treeForm && !TreeHasDeviceSelected())
		return;
	// Enabled state of an entry listed in all three forms.
	const bool any = statusForm ? row : devices;

	if(main) {
		bar.Both(tr("New device.."), IMAGECLASS::DeviceNew, [this] { NewDevice(); });
		bar.Both(tr("Manage devices.."), IMAGECLASS::Device, [this] { ManageDevices(); });
	}
	if(treeForm)
		bar.Both(tr("Manage device.."), IMAGECLASS::Device, [this] { TreeManageDevice(); });
	if(!statusForm)
		bar.Both(
		    tr("View device.."), IMAGECLASS::Eye16, [this, main] { main ? MenuViewDevice() : TreeViewDevice(); },
		    devices, tr("View device's reported properties"));
	bar.Both(
	    tr("Device con&trols.."), IMAGECLASS::Spanner,
	    [this, statusForm, treeForm] {
		    statusForm ? StatusDeviceCtrls() : treeForm ? TreeDeviceCtrls() : MenuDeviceCtrls();
	    },
	    any, tr("Sets up device controls"));
	bar.Both(
	    tr("Set actuator.."), IMAGECLASS::Switch,
	    [this, statusForm, treeForm] {
		    statusForm ? StatusSetActuator() : treeForm ? TreeSetActuator() : MenuSetActuator();
	    },
	    treeForm ? true : any, tr("Turns relay and output on or off or set actuator levels"));
	if(main)
		bar.Both(
		    tr("Set actuator group.."), IMAGECLASS::DualSwitch, [this] { ActuateDeviceCtrlGroup(); }, true,
		    tr("Turns a group of relays and outputs on or off or set actuator levels"));
	bar.Both(
	    tr("Device &query.."), IMAGECLASS::Query16,
	    [this, statusForm, treeForm] {
		    statusForm ? StatusQueryDevice() : treeForm ? TreeQueryDevice() : MenuQueryDevice();
	    },
	    any, tr("Send a query to a device"));
	bar.Both(
	    tr("Averages chart.."), IMAGECLASS::ChartSum16,
	    [this, statusForm, treeForm] { statusForm ? StatusAvCharts()
		                               : treeForm ? TreeAvCharts()
		                                          : MenuAvCharts(); },
	    any, tr("Show device controls averages charts"));
	bar.Both(
	    tr("Chart.."), IMAGECLASS::Chart16,
	    [this, statusForm, treeForm] { statusForm ? StatusCharts()
		                               : treeForm ? TreeCharts()
		                                          : MenuCharts(); }, any,
	    tr("Show device controls chart"));
	if(!statusForm)
		bar.Both(
		    tr("Device counts.."), IMAGECLASS::Counts16,
		    [this, main] { main ? MenuDeviceCounts() : TreeDeviceCounts(); }, true, tr("Shows device counts"));
	if(main) {
		bar.Separator();
		bar.Both(
		    tr("Rules.."), IMAGECLASS::ControlGear, [this] { EditRules(); }, true,
		    tr("Rules to automatically control device actuators depending upon active conditions"));
		bar.Both(
		    tr("Basic.."), IMAGECLASS::Run16, [this] { EditBasic(); }, true,
		    tr("BASIC code to automatically drive control actuators"));
	}
}

void APP::LayoutsMenu(BAR& bar)
{
	bar.Both(tr("New layout.."), IMAGECLASS::NewGlobe16, [this] { EditLayout(nullptr, true); });
	bar.Both(tr("Layouts.."), IMAGECLASS::Globe16, [this] { ManageLayouts(); });
}

void APP::HelpMenu(BAR& bar)
{
	if(QAction* manual = bar.MenuOnly(tr("Manual.."), IMAGECLASS::Help, [this] { ShowManual("Overview"); })) {
		manual->setShortcut(QKeySequence(Qt::Key_F1));
		manual->setStatusTip(tr("Shows manual"));
	}
	bar.Both(
	    tr("Create HTML manual.."), -1, [this] { settings->CreateHtmlManual(); }, true,
	    tr("Provides manual in HTML format to be save"));
	bar.Separator(true);
	bar.Both(tr("About.."), -1, [this] { settings->About(); });
	if(QAction* check = bar.Both(
	       tr("Check for Updates.."), -1, [this] { updates->CheckForUpdates(); }, true,
	       tr("Checks if new software updates are available "))) {
		check->setObjectName("CheckForUpdates");
	}
}

void APP::TrayMenu(QMenu* menu)
{
	menu->clear();
	menu->addAction(tr("Show"), this, &APP::TrayShow);
	menu->addAction(tr("Hide"), this, &APP::HideWindow);
	menu->addAction(tr("About.."), this, [this] { settings->About(); });
	menu->addAction(tr("Exit"), this, &APP::TrayExit);
}

void APP::TrayClick()
{
	if(isVisible())
		HideWindow();
	else
		TrayShow();
}

void APP::TrayShow()
{
	if(doc.cfg.SystemTrayUse == 1 && isMinimized())
		showNormal();
	show();
	raise();
	activateWindow();
}

void APP::TrayExit()
{
	Exit();
}

std::string TrayTooltipSuffix(int offline, int alerted)
{
	if(offline > 0)
		return alerted > 0 ? " " + Format("(%d offline devices and %d alerted devices)", offline, alerted)
		                   : " " + Format("(%d offline devices)", offline);
	if(alerted > 0)
		return " " + Format("(%d alerted devices)", alerted);
	return {};
}

void APP::UpdateTrayIcon()
{
	if(!trayIcon || doc.cfg.SystemTrayUse == 0)
		return;
	int offline = 0, alerted = 0;
	DeviceList.CountOffline(offline, alerted);
	int image = offline > 0 ? IMAGECLASS::DeviceOffline : alerted > 0 ? IMAGECLASS::DeviceAlert : IMAGECLASS::Device;
	trayIcon->setIcon(IMAGECLASS::Icon(image));
	trayIcon->setToolTip(
	    QString::fromStdString(Format("%s%s", GetAppTitle().toStdString(), TrayTooltipSuffix(offline, alerted))));
}
