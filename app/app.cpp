#include "app/app.h"

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/actions.h"
#include "app/automation_controller.h"
#include "app/device_pick.h"
#include "base/atomic_file.h"
#include "app/column_fit.h"
#include "app/core/cfg_folder.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_controller.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/settings_controller.h"
#include "app/update_controller.h"
#include "devices/device_list.h"
#include "maps/map_layouts.h"
#include "tester/tester.h"
#include "ui/common/first_field.h"
#include "ui/common/image_list.h"
#include "ui/common/on_main_screen.h"
#include "ui/common/win_placement.h"
#include "ui/maps/map.h"
#include "ui/settings/help_key.h"

APP* theApp = nullptr;

QString GetAppTitle()
{
	return QObject::tr("Dunmerrick Ferrowick");
}

void InstallMainWindow(APP* app)
{
	theApp = app;
	SetShell(app);
}

APP::APP(const std::string& cfgFolder, bool noLoad, CLOCK& clock)
    : eventLog(clock), doc(eventLog.Period, sqlLog.Cfg), clock_(clock)
{
	setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::App));
	setWindowTitle(GetAppTitle());
	// A stored placement replaces this when the layout file is read.
	resize(FirstWindowSize(screen()->availableGeometry().size(), QSize(644, 460)));
	InstallFirstFieldFocus(this);
	InstallKeepOnMainScreen(this);
	updates = std::make_unique<UPDATE_CONTROLLER>(doc, *this, clock_);

	tree = new QTreeWidget(this);
	tree->setObjectName("DeviceTree");
	tree->setHeaderHidden(true);
	setCentralWidget(tree);
	logList = new LOG_WIN;
	logList->setObjectName("Log");
	statusList = new QTreeWidget;
	statusList->setObjectName("DeviceStatusList");
	statusList->setRootIsDecorated(false);
	statusList->setHeaderLabels({tr("Device"), tr("Control"), tr("State"), tr("Value")});
	statusFit_ = new COLUMN_FIT(statusList);

	statusText = new QLabel(this);
	statusText->setObjectName("StatusText");
	statusText->setMinimumWidth(fontMetrics().horizontalAdvance('x') * 14);
	statusBar()->addPermanentWidget(statusText);

	cfgFolderPath = cfgFolder.empty() ? DefaultCfgFolder() : cfgFolder;
	if(!noLoad) {
		// What a save killed half-way left behind: the files themselves are always whole.
		for(const char* extension : {".cfg", ".cfg.bad", ".lay", ".lay.bad"})
			RemoveStaleSaves(CfgFilePath(extension));
		cfgRead_ = LoadCfg();
		LoadLayout();
	}
	eventLog.SetFolder(cfgFolderPath);

	devices = std::make_unique<DEVICES_CONTROLLER>(doc, *this, this, clock_);
	devices->tree = tree;
	devices->statusList = statusList;
	devices->statusFit = statusFit_;
	devices->updateActions = [this] { UpdateActions(); };
	devices->fillTreeMenu = [this](QMenu* menu) { actions->FillDevicesMenu(menu, DEVICE_FORM::Tree); };
	devices->deviceRemoved = [this] {
		UpdateTrayIcon();
		UpdateActions();
	};
	devices->SetupDeviceTree();

	settings = std::make_unique<SETTINGS_CONTROLLER>(doc, *this, this);
	settings->hasUpdateServer = [this] { return updates->update.HasServer(); };
	settings->showTray = [this](bool show) {
		if(!trayIcon)
			return;
		if(show) {
			trayIcon->show();
			UpdateTrayIcon();
		}
		else
			trayIcon->hide();
	};
	logs = std::make_unique<LOG_CONTROLLER>(doc, *this, this, eventLog, sqlLog);
	logs->mainList = logList;
	automation = std::make_unique<AUTOMATION_CONTROLLER>(doc, *this, this);
	maps = std::make_unique<MAPS_CONTROLLER>(doc, *this, this);
	discovery = std::make_unique<DISCOVERY_CONTROLLER>(doc, *this, this, clock_);
	discovery->addDeviceNode = [this](DEVICE& device) { devices->AddDeviceNode(device); };
	discovery->refreshDeviceStatus = [this] { devices->RefreshDeviceStatus(); };
	devices->devicesFound = [this] { discovery->DevicesFound(); };
	connect(this, &APP::DevicesChanged, devices.get(), &DEVICES_CONTROLLER::DevicesChanged);

	SetupBars();
	SetupScrollKey();
	InstallHelpKey();
	ShowScrollState();
	SetupDocking();
	logs->mainDock = logDock;
	logs->LogViewMenu(logToolBar_, logDock);
	SetColumnWidthsOf(logList, layout[kLogColWidths]);
	SetColumnWidthsOf(statusList, layout[kDeviceStatusColWidths]);
	if(!layout[kDeviceStatusColWidths].empty())
		statusFit_->Stop();
	statusFit_->Fit();
	SetupTray();
	ArmTimers();
	seconds_ = SECOND_COUNTER(clock_.LocalNow().SecondOfDay());

	if(theTester)
		theTester->Start(this);
}

APP::~APP()
{
	if(theApp == this) {
		SetShell(nullptr);
		theApp = nullptr;
	}
}

QSize APP::minimumSizeHint() const
{
	return QSize(400, 250);
}

void APP::resizeEvent(QResizeEvent* event)
{
	QMainWindow::resizeEvent(event);
	// The centre would take all of a change of size: the docked views keep their share.
	ScaleDocks(this, event->oldSize(), event->size(), ribbonDock);
}

QDockWidget* APP::AddDock(const QString& objectName, const QString& title, QWidget* body)
{
	QDockWidget* dock = new QDockWidget(title, this);
	dock->setObjectName(objectName);
	dock->setWidget(body);
	return dock;
}

void APP::SetupDocking()
{
	const int W = 644, H = 460 - 2 * 24;
	const int R = fontMetrics().averageCharWidth() * 62 / 4;

	// The ribbon: four large buttons.
	QWidget* ribbon = new QWidget;
	ribbon->setObjectName("RibbonView");
	QVBoxLayout* buttons = new QVBoxLayout(ribbon);
	struct BUTTON {
		const char* name;
		int image;
		DEVICE_OP op; // on the tree's current node
		const char* tip;
	};
	const BUTTON kButtons[] = {
	    {"DoButton", IMAGECLASS::Switch48, DEVICE_OP::SetActuator,
	     QT_TR_NOOP("Turns relay and output device on or off or set actuator levels")},
	    {"ViewDevButton", IMAGECLASS::Eye48, DEVICE_OP::ViewDevice, QT_TR_NOOP("View device's reported properties")},
	    {"QueryDevButton", IMAGECLASS::Query48, DEVICE_OP::Query, QT_TR_NOOP("Send a query to a device")},
	    {"ManageDevButton", IMAGECLASS::Device48, DEVICE_OP::ManageDevice,
	     QT_TR_NOOP("Manage device and its controls")},
	};
	for(const BUTTON& b : kButtons) {
		QToolButton* button = new QToolButton(ribbon);
		button->setObjectName(b.name);
		button->setToolTip(tr(b.tip));
		button->setFixedSize(52, 52);
		button->setIconSize(QSize(48, 48));
		button->setIcon(IMAGECLASS::Icon(b.image));
		connect(button, &QToolButton::clicked, this, [this, op = b.op] { RunDeviceOp(*devices, op, PICK_FROM::Tree); });
		buttons->addWidget(button);
	}
	buttons->addStretch(1);
	ribbonDock = AddDock("RibbonView", tr("Buttons"), ribbon);
	ribbonDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Button15));
	addDockWidget(Qt::LeftDockWidgetArea, ribbonDock);

	statusDock =
	    AddDock("DeviceStatusView", tr("Device Control Statuses"), ViewWithToolBar(statusList, &statusToolBar_));
	statusList->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(statusList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
		QMenu menu;
		actions->FillDevicesMenu(&menu, DEVICE_FORM::Status);
		menu.exec(statusList->viewport()->mapToGlobal(at));
	});
	connect(statusList, &QTreeWidget::currentItemChanged, this, &APP::UpdateActions);
	actions->FillStatusToolBar(statusToolBar_);
	statusDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::EyeDevice));
	addDockWidget(Qt::RightDockWidgetArea, statusDock);

	logList->SetColumns("Ferrowick", true);
	logDock = AddDock("LogView", tr("Log"), ViewWithToolBar(logList, &logToolBar_));
	logDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Alert14));
	addDockWidget(Qt::BottomDockWidgetArea, logDock);

	QDockWidget* firstMap = nullptr;
	for(int i = 0; i < MapLayouts.GetCount(); i++) {
		QDockWidget* dock = maps->NewMapView(*MapLayouts.Get(i));
		addDockWidget(Qt::RightDockWidgetArea, dock);
		if(firstMap)
			tabifyDockWidget(firstMap, dock);
		else
			firstMap = dock;
	}

	resizeDocks({ribbonDock}, {R}, Qt::Horizontal);
	resizeDocks({statusDock}, {(W - R) * 2 / 3}, Qt::Horizontal);
	resizeDocks({logDock}, {H / 3}, Qt::Vertical);
}

void APP::SetupTray()
{
	if(!QSystemTrayIcon::isSystemTrayAvailable())
		return;
	trayIcon = new QSystemTrayIcon(windowIcon(), this);
	QMenu* menu = new QMenu(this);
	actions->FillTrayMenu(menu);
	trayIcon->setContextMenu(menu);
	connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
		if(reason == (doc.cfg.SysTraySingleClick ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick))
			TrayClick();
	});
	UpdateTrayIcon();
	trayIcon->setVisible(doc.cfg.SystemTrayUse != 0);
}

int APP::TrayUse() const
{
	return trayIcon ? doc.cfg.SystemTrayUse : 0;
}

void APP::ShowScrollState()
{
	statusText->setText(logList->AutoScroll ? tr("Scrolling") : tr("Scroll halted"));
}
