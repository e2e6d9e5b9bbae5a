/*
 * Builds the main window in one long constructor: stored settings are loaded, the controllers are
 * made and linked by callbacks, then the bars and docked views are set up and the main loop
 * starts. The order matters, since later steps use pointers that earlier ones set. Controllers
 * reach each other and the menus through lambdas that look up the window's members when called, so
 * a link may name something that is made later. Work that needs a running event loop is put off
 * with timers. Destruction withdraws the window from the process-wide pointers.
 */
#include "app/app.h"

#include <QDockWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/actions.h"
#include "app/app_loop.h"
#include "app/automation_controller.h"
#include "app/column_fit.h"
#include "app/device_pick.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_controller.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/settings_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "maps/map_layouts.h"
#include "tester/tester.h"
#include "ui/common/first_field.h"
#include "ui/common/image_list.h"
#include "ui/common/on_main_screen.h"
#include "ui/common/win_placement.h"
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

// Members are constructed in the order the class declares them, not the order written here. `doc`
// takes values from eventLog and sqlLog, and `store` takes `doc` and `layout`, so those
// declarations must stay in that order. `clock_` comes last, which is why the initialisers use the
// parameter.
APP::APP(const std::string& cfgFolder, bool noLoad, CLOCK& clock)
    : eventLog(clock), doc(eventLog.Period, sqlLog.Cfg), store(cfgFolder, doc, layout, *this, clock), clock_(clock)
{
	setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::App));
	setWindowTitle(GetAppTitle());
	// A stored placement replaces this when the layout file is read.
	resize(FirstWindowSize(screen()->availableGeometry().size(), QSize(644, 460)));
	InstallFirstFieldFocus(this);
	InstallKeepOnMainScreen(this);
	updates = std::make_unique<UPDATE_CONTROLLER>(doc, *this, clock_);
	tray = std::make_unique<TRAY_CONTROLLER>(doc, *this);
	arrangements = std::make_unique<DOCK_ARRANGEMENTS>(*this, *this);

	views.Make(*this);
	if(!noLoad) {
		store.Load();
		LoadWinPlacement(layout[kAppWin], this);
		views.LoadColumnWidths(layout);
	}
	// Outside the `noLoad` test, so the event log gets its folder even when no stored files are
	// read.
	eventLog.SetFolder(store.Folder());

	devices = std::make_unique<DEVICES_CONTROLLER>(doc, *this, this, clock_);
	devices->tree = views.tree;
	devices->statusList = views.statusList;
	devices->statusFit = views.statusFit;
	devices->updateActions = [this] { UpdateActions(); };
	devices->fillTreeMenu = [this](QMenu* menu) { actions->FillDevicesMenu(menu, DEVICE_FORM::Tree); };
	devices->deviceRemoved = [this] {
		tray->Update();
		UpdateActions();
	};
	devices->SetupDeviceTree();

	settings = std::make_unique<SETTINGS_CONTROLLER>(doc, *this, this);
	settings->hasUpdateServer = [this] { return updates->update.HasServer(); };
	settings->showTray = [this](bool show) { tray->ShowIcon(show); };
	logs = std::make_unique<LOG_CONTROLLER>(doc, *this, this, eventLog, sqlLog);
	logs->mainList = views.logList;
	logs->scrollState = views.statusText;
	logs->updateActions = [this] { UpdateActions(); };
	automation = std::make_unique<AUTOMATION_CONTROLLER>(doc, *this, this);
	maps = std::make_unique<MAPS_CONTROLLER>(doc, *this, this);
	discovery = std::make_unique<DISCOVERY_CONTROLLER>(doc, *this, this, clock_);
	discovery->addDeviceNode = [this](DEVICE& device) { devices->AddDeviceNode(device); };
	discovery->refreshDeviceStatus = [this] { devices->RefreshDeviceStatus(); };
	// Set only now that `discovery` exists, since the lambda uses it unchecked.
	devices->devicesFound = [this] { discovery->DevicesFound(); };
	connect(this, &APP::DevicesChanged, devices.get(), &DEVICES_CONTROLLER::DevicesChanged);

	SetupBars();
	logs->SetupScrollKey();
	InstallHelpKey();
	logs->ShowScrollState();
	// Uses `actions`, `maps` and the lists, so all of them must exist by now. It also sets the log
	// dock and the log's tool bar, which the next two lines pass on.
	SetupDocking();
	logs->mainDock = views.logDock;
	logs->LogViewMenu(views.logToolBar, views.logDock);
	// The log list gets its columns in SetupDocking, after the first load of the widths, so they
	// are applied again here.
	views.LoadColumnWidths(layout);
	views.statusFit->Fit();
	tray->Setup([this](QMenu* menu) { actions->FillTrayMenu(menu); });

	// Runs on the first turn of the event loop, and so after this constructor has returned.
	QTimer::singleShot(0, this, &APP::Startup);
	loop = std::make_unique<MAIN_LOOP>(doc, clock_, *devices, *discovery, *automation, *maps);
	loop->Start();
	// The setting is read once, here; turning it on later does not start this timer. The check
	// runs 20 seconds after the window is built, and not at all if the window is destroyed before
	// that.
	if(doc.cfg.CheckUpdates)
		QTimer::singleShot(20000, this, [this] { updates->update.AutoCheckForUpdates(); });

	if(theTester)
		theTester->Start(this);
}

// A window that was never installed leaves the global pointers alone. The members go after this
// body, in reverse order of declaration, so the main loop is destroyed before the controllers it
// was given.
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
	ScaleDocks(this, event->oldSize(), event->size(), views.ribbonDock);
}

void APP::SetupDocking()
{
	const int W = 644, H = 460 - 2 * 24;
	// Multiplying before dividing keeps the precision: a character width of 6 gives 372 / 4 = 93,
	// while 62 / 4 would first be cut to 15 and give 90.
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
		// `op` is copied, as kButtons ends with this method.
		connect(button, &QToolButton::clicked, this, [this, op = b.op] { RunDeviceOp(*devices, op, PICK_FROM::Tree); });
		buttons->addWidget(button);
	}
	buttons->addStretch(1);
	views.ribbonDock = MakeDock(this, "RibbonView", tr("Buttons"), ribbon);
	views.ribbonDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Button15));
	addDockWidget(Qt::LeftDockWidgetArea, views.ribbonDock);

	views.statusDock = MakeDock(this, "DeviceStatusView", tr("Device Control Statuses"),
	                            ViewWithToolBar(views.statusList, &views.statusToolBar));
	views.statusList->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(views.statusList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
		QMenu menu;
		actions->FillDevicesMenu(&menu, DEVICE_FORM::Status);
		// For a scrolling view Qt reports the position relative to its viewport, so the viewport
		// does the mapping. exec returns once the menu has closed, so the local menu lives long
		// enough; the actions belong to the window and outlast it.
		menu.exec(views.statusList->viewport()->mapToGlobal(at));
	});
	connect(views.statusList, &QTreeWidget::currentItemChanged, this, &APP::UpdateActions);
	actions->FillStatusToolBar(views.statusToolBar);
	views.statusDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::EyeDevice));
	addDockWidget(Qt::RightDockWidgetArea, views.statusDock);

	views.logList->SetColumns("Ferrowick", true);
	views.logDock = MakeDock(this, "LogView", tr("Log"), ViewWithToolBar(views.logList, &views.logToolBar));
	views.logDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Alert14));
	addDockWidget(Qt::BottomDockWidgetArea, views.logDock);

	// The first map gets a place of its own on the right and later ones become tabs on it.
	QDockWidget* firstMap = nullptr;
	for(int i = 0; i < MapLayouts.GetCount(); i++) {
		QDockWidget* dock = maps->NewMapView(*MapLayouts.Get(i));
		addDockWidget(Qt::RightDockWidgetArea, dock);
		if(firstMap)
			tabifyDockWidget(firstMap, dock);
		else
			firstMap = dock;
	}

	// With R = 93, the status dock is asked for (644 - 93) * 2 / 3 = 367 pixels of width and the
	// log for 412 / 3 = 137 of height.
	resizeDocks({views.ribbonDock}, {R}, Qt::Horizontal);
	resizeDocks({views.statusDock}, {(W - R) * 2 / 3}, Qt::Horizontal);
	resizeDocks({views.logDock}, {H / 3}, Qt::Vertical);
}
