/*
 * Keeps one tray icon in step with the states of the devices and lets it hide or show the main
 * window. Setup comes first: it creates the icon when the desktop has a tray, and a null icon
 * makes Use return 0 and ShowIcon and Update do nothing. The options are read at each call, so a
 * change counts from the next click or Update.
 */
#include "app/tray_controller.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "ui/common/image_list.h"

TRAY_CONTROLLER::TRAY_CONTROLLER(const APP_DOC& doc, QWidget& window) : doc_(doc), window_(window) {}

void TRAY_CONTROLLER::Setup(const std::function<void(QMenu*)>& fillMenu)
{
	if(!QSystemTrayIcon::isSystemTrayAvailable())
		return;
	icon = new QSystemTrayIcon(window_.windowIcon(), &window_);
	QMenu* menu = new QMenu(&window_);
	fillMenu(menu);
	icon->setContextMenu(menu);
	connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
		if(reason == (doc_.cfg.SysTraySingleClick ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick))
			Click();
	});
	// Update returns early when SystemTrayUse is 0, so such an icon keeps the window's image until
	// ShowIcon(true) comes with the option set.
	Update();
	icon->setVisible(doc_.cfg.SystemTrayUse != 0);
}

int TRAY_CONTROLLER::Use() const
{
	return icon ? doc_.cfg.SystemTrayUse : 0;
}

void TRAY_CONTROLLER::ShowIcon(bool show)
{
	if(!icon)
		return;
	if(show) {
		icon->show();
		Update();
	}
	else
		icon->hide();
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

void TRAY_CONTROLLER::Update()
{
	if(!icon || doc_.cfg.SystemTrayUse == 0)
		return;
	int offline = 0, alerted = 0;
	DeviceList.CountOffline(offline, alerted);
	// An offline device outranks an alerted one: 1 offline and 3 alerted give the offline image,
	// while the tooltip names both.
	int image = offline > 0 ? IMAGECLASS::DeviceOffline : alerted > 0 ? IMAGECLASS::DeviceAlert : IMAGECLASS::Device;
	icon->setIcon(IMAGECLASS::Icon(image));
	icon->setToolTip(
	    QString::fromStdString(Format("%s%s", GetAppTitle().toStdString(), TrayTooltipSuffix(offline, alerted))));
}

void TRAY_CONTROLLER::Click()
{
	if(window_.isVisible())
		HideWindow();
	else
		ShowWindow();
}

void TRAY_CONTROLLER::ShowWindow()
{
	// show() alone leaves a minimized window minimized, so mode 1 restores it first.
	if(doc_.cfg.SystemTrayUse == 1 && window_.isMinimized())
		window_.showNormal();
	window_.show();
	window_.raise();
	window_.activateWindow();
}

void TRAY_CONTROLLER::HideWindow()
{
	window_.hide();
}
