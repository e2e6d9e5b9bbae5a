#include "app/app.h"

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/cfg_folder.h"
#include "app/image_list.h"
#include "app/log_win.h"
#include "app/win_placement.h"
#include "devices/device_list.h"
#include "maps/map.h"
#include "maps/map_layouts.h"
#include "tester/tester.h"

APP* theApp = nullptr;

QString GetAppTitle() { return QObject::tr("Dunmerrick Ferrowick"); }

void InstallMainWindow(APP* app)
{
	theApp = app;
	SetShell(app);
}

APP::APP(const std::string& cfgFolder, bool noLoad, CLOCK& clock) : update(clock), clock_(clock)
{
	setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::App));
	setWindowTitle(GetAppTitle());
	resize(644, 460);
	SetupUpdate();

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

	statusText = new QLabel(this);
	statusText->setObjectName("StatusText");
	statusText->setMinimumWidth(fontMetrics().horizontalAdvance('x') * 14);
	statusBar()->addPermanentWidget(statusText);

	cfgFolderPath = cfgFolder.empty() ? DefaultCfgFolder() : cfgFolder;
	if(!noLoad) {
		LoadCfg();
		LoadLayout();
	}
	logList->SetFolder(cfgFolderPath);

	QTreeWidgetItem* root = new QTreeWidgetItem(tree);
	root->setExpanded(true);

	SetupBars();
	ShowScrollState();
	SetupDocking();
	LogViewMenu(logToolBar_, logDock);
	SetColumnWidthsOf(logList, layout[kLogColWidths]);
	SetColumnWidthsOf(statusList, layout[kDeviceStatusColWidths]);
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

QSize APP::minimumSizeHint() const { return QSize(400, 250); }

void APP::SetupBars()
{
	QMenuBar* bar = menuBar();
	bar->clear();
	QMenu* file = bar->addMenu(tr("File"));
	connect(file, &QMenu::aboutToShow, this, [this, file] { FileMenu(file); });
	FileMenu(file);
	bar->addMenu(tr("Settings"));
	bar->addMenu(tr("Devices"));
	bar->addMenu(tr("Layouts"));
	viewMenu_ = bar->addMenu(tr("View"));
	QMenu* help = bar->addMenu(tr("Help"));
	QAction* check = help->addAction(tr("Check for Updates.."), this, [this] { update.CheckForUpdates(true); });
	check->setObjectName("CheckForUpdates");
	check->setStatusTip(tr("Checks if new software updates are available "));

	// The tool bar shares the menu bar's row, to the right of the menus.
	toolBar_ = new QToolBar(tr("Tool bar"), bar);
	toolBar_->setObjectName("MainToolBar");
	toolBar_->setIconSize(QSize(16, 16));
	bar->setCornerWidget(toolBar_, Qt::TopRightCorner);
}

void APP::FileMenu(QMenu* menu)
{
	menu->clear();
	switch(TrayUse()) {
	case 1:
		menu->addAction(tr("Hide in system tray"), this, &APP::HideWindow);
		menu->addAction(tr("E&xit"), this, &APP::OnClose);
		break;
	case 2:
		menu->addAction(tr("Complete exit"), this, &APP::Exit);
		menu->addAction(tr("E&xit to system tray"), this, &APP::OnClose);
		break;
	default:
		break;
	}
}

QDockWidget* APP::AddDock(const QString& objectName, const QString& title, QWidget* body)
{
	QDockWidget* dock = new QDockWidget(title, this);
	dock->setObjectName(objectName);
	dock->setWidget(body);
	viewMenu_->addAction(dock->toggleViewAction());
	return dock;
}

// A view: a tool bar above its list or map.
static QWidget* ViewWithToolBar(QWidget* body, QToolBar** toolBarOut)
{
	QWidget* view = new QWidget;
	QVBoxLayout* box = new QVBoxLayout(view);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QToolBar* bar = new QToolBar(view);
	bar->setIconSize(QSize(16, 16));
	box->addWidget(bar);
	box->addWidget(body, 1);
	if(toolBarOut)
		*toolBarOut = bar;
	return view;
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
		const char* tip;
	};
	const BUTTON kButtons[] = {
	    {"DoButton", IMAGECLASS::Switch48, QT_TR_NOOP("Turns relay and output device on or off or set actuator levels")},
	    {"ViewDevButton", IMAGECLASS::Eye48, QT_TR_NOOP("View device's reported properties")},
	    {"QueryDevButton", IMAGECLASS::Query48, QT_TR_NOOP("Send a query to a device")},
	    {"ManageDevButton", IMAGECLASS::Device48, QT_TR_NOOP("Manage device and its controls")},
	};
	for(const BUTTON& b : kButtons) {
		QToolButton* button = new QToolButton(ribbon);
		button->setObjectName(b.name);
		button->setToolTip(tr(b.tip));
		button->setFixedSize(52, 52);
		button->setIconSize(QSize(48, 48));
		button->setIcon(IMAGECLASS::Icon(b.image));
		buttons->addWidget(button);
	}
	buttons->addStretch(1);
	ribbonDock = AddDock("RibbonView", tr("Buttons"), ribbon);
	ribbonDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Button15));
	addDockWidget(Qt::LeftDockWidgetArea, ribbonDock);

	statusDock = AddDock("DeviceStatusView", tr("Device Control Statuses"), ViewWithToolBar(statusList, nullptr));
	statusDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::EyeDevice));
	addDockWidget(Qt::RightDockWidgetArea, statusDock);

	logList->SetColumns("Ferrowick", true);
	logDock = AddDock("LogView", tr("Log"), ViewWithToolBar(logList, &logToolBar_));
	logDock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Alert14));
	addDockWidget(Qt::BottomDockWidgetArea, logDock);

	QDockWidget* firstMap = nullptr;
	for(int i = 0; i < MapLayouts.GetCount(); i++) {
		MAP* map = new MAP;
		map->layoutIndex = i;
		QDockWidget* dock = AddDock(QString("MapView%1").arg(i), QString::fromStdString(MapLayouts.GetName(i)),
		                            ViewWithToolBar(map, nullptr));
		dock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Globe14));
		addDockWidget(Qt::RightDockWidgetArea, dock);
		if(firstMap)
			tabifyDockWidget(firstMap, dock);
		else
			firstMap = dock;
		mapDocks.push_back(dock);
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
	menu->addAction(tr("Exit"), this, &APP::Exit);
	trayIcon->setContextMenu(menu);
	connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
		bool single = reason == QSystemTrayIcon::Trigger;
		bool dbl = reason == QSystemTrayIcon::DoubleClick;
		if((cfg.SysTraySingleClick && single) || (!cfg.SysTraySingleClick && dbl)) {
			showNormal();
			raise();
			activateWindow();
		}
	});
	UpdateTrayIcon();
	trayIcon->setVisible(cfg.SystemTrayUse != 0);
}

int APP::TrayUse() const
{
	return trayIcon ? cfg.SystemTrayUse : 0;
}

void APP::ShowScrollState()
{
	statusText->setText(logList->AutoScroll ? tr("Scrolling") : tr("Scroll halted"));
}
