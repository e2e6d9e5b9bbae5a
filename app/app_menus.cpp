// The menu bar and the main tool bar, and the tray icon.

#include "app/app.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>

#include "app/actions.h"
#include "app/log_controller.h"
#include "app/settings_controller.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/settings_controller.h"
#include "app/update_controller.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"

void APP::SetupBars()
{
	actions = std::make_unique<ACTIONS>(*this);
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
	actions->FillMenuBar(bar);

	// The tool bar shares the menu bar's row, to the right of the menus.
	toolBar_ = new QToolBar(tr("Tool bar"), row);
	toolBar_->setObjectName("MainToolBar");
	toolBar_->setIconSize(QSize(16, 16));
	box->addWidget(toolBar_, 1);
	setMenuWidget(row);
	actions->FillMainToolBar(toolBar_);
	UpdateActions();
}

void APP::UpdateActions()
{
	if(actions)
		actions->Update();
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
		return alerted > 0 ? Format(" (%d offline devices and %d alerted devices)", offline, alerted)
		                   : Format(" (%d offline devices)", offline);
	if(alerted > 0)
		return Format(" (%d alerted devices)", alerted);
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
