// The main window's start-up step, the first turn of the main loop, and its way out: the
// window closed, to the tray or to the end, and what is stored on the way.

#include "app/app.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTimer>

#include "app/automation_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_controller.h"
#include "app/tray_controller.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "ui/common/win_placement.h"

void APP::Startup()
{
	eventLog.Open();
	logs->ConnectSqlLog();
	Log(kAppLogSource, "Alert", "Application starting up", std::nullopt);
	for(const std::string& line : store.TakeLoadReport())
		Log(kAppLogSource, "Failure", line, std::nullopt);
	LoadDockLayout(layout[kDockingWin], this);
	Listeners.OpenAll();
	DeviceList.StartAll();
	Discovery.Open(false);
	automation->Start(clock_.LocalNow());
	if(NeedsAssistedSetup(store.cfgRead, DeviceList.GetCount(), Discovery.GetDiscoverCount(), doc.rules.GetCount(),
	                      doc.basicCode))
		discovery->Wizz(true);
}

void APP::OnClose()
{
	if(tray->Use() == 2)
		tray->HideWindow();
	else
		Exit();
}

void APP::Exit()
{
	if(exiting_)
		return;
	exiting_ = true;
	Shutdown();
	QCoreApplication::exit(0);
}

void APP::Shutdown()
{
	Log(kAppLogSource, "Alert", "Application shuting down", std::nullopt);
	store.SaveWaitingCfg();
	SaveLayoutOnExit();
	eventLog.Close();
	sqlLog.Close();
}

bool APP::SaveLayoutOnExit()
{
	bool changed = StoreWinPlacement(layout[kAppWin], this);
	changed |= views.StoreColumnWidths(layout);
	// The arrangement is stored with the status view in its docked place.
	bool statusHidden = views.statusDock->isHidden();
	if(statusHidden)
		views.statusDock->show();
	changed |= StoreDockLayout(layout[kDockingWin], this);
	if(statusHidden)
		views.statusDock->hide();
	return changed ? SaveLayout() : true;
}

void APP::closeEvent(QCloseEvent* event)
{
	if(exiting_) {
		event->accept();
		return;
	}
	event->ignore();
	OnClose();
}

void APP::changeEvent(QEvent* event)
{
	QMainWindow::changeEvent(event);
	if(event->type() == QEvent::WindowStateChange && isMinimized() && tray->Use() == 1)
		QTimer::singleShot(0, this, [this] { hide(); });
}
