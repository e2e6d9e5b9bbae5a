// The shell's own small windows: the application settings, the tray settings and the
// About box.

#include "app/settings_controller.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "app/app_title.h"
#include "app/core/about_text.h"
#include "app/core/app_document.h"
#include "app/services.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_app_settings_win.h"
#include "ui/settings/with_sys_tray_settings_win.h"

// The document and the services are held by reference and must outlive the controller. The window
// may be null: About then falls back to the application title.
SETTINGS_CONTROLLER::SETTINGS_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window)
    : doc_(doc), services_(services), window_(window)
{}

// Edits the general options on a copy: the dialog's result is merged into the live configuration
// only when accepted, and the file is written only if an option really changed.
void SETTINGS_CONTROLLER::AppSettings()
{
	APP_CFG& cfg = doc_.cfg;
	WINDOW_LAYOUT& layout = services_.Layout();
	// The hasUpdateServer hook is optional; while it is unset, the dialog is told that there is no
	// update server.
	WithAppSettingsWin dialog(cfg, hasUpdateServer && hasUpdateServer(), window_);
	connect(&dialog, &WithAppSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kAppSettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		// Names shown later follow the new options; the update check follows at the next start.
		const APP_CFG chosen = dialog.Result();
		bool changed = false;
		// Copies one option and notes whether it differed. Taking the options one by one, rather
		// than assigning the whole result, leaves the other fields of the configuration untouched.
		auto take = [&changed](bool& field, bool value) {
			if(field != value) {
				field = value;
				changed = true;
			}
		};
		take(cfg.ShowDevIp, chosen.ShowDevIp);
		take(cfg.ShowDevCtrlNode, chosen.ShowDevCtrlNode);
		take(cfg.CheckUpdates, chosen.CheckUpdates);
		if(changed)
			services_.SaveCfg();
	}
	// Runs after a cancel as well, since moving or resizing the window is independent of its
	// options.
	if(StoreWinPlacement(layout[kAppSettingsWin], &dialog))
		services_.SaveLayout();
}

// Works like AppSettings, but a change of SystemTrayUse also takes effect on the tray icon at
// once, through the optional showTray hook.
void SETTINGS_CONTROLLER::SysTraySettings()
{
	APP_CFG& cfg = doc_.cfg;
	WINDOW_LAYOUT& layout = services_.Layout();
	WithSysTraySettingsWin dialog(cfg, window_);
	LoadWinPlacement(layout[kSysTraySettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const APP_CFG chosen = dialog.Result();
		bool changed = false;
		if(chosen.SystemTrayUse != cfg.SystemTrayUse) {
			// The hook is called only when the use crosses zero: 0 to 2 shows the icon, 2 to 0
			// hides it, and 1 to 2 calls nothing. The test needs the old value, so cfg is assigned
			// after it.
			if(showTray && cfg.SystemTrayUse == 0)
				showTray(true);
			else if(showTray && chosen.SystemTrayUse == 0)
				showTray(false);
			cfg.SystemTrayUse = chosen.SystemTrayUse;
			changed = true;
		}
		// The icon's click handler reads the option on every click.
		if(chosen.SysTraySingleClick != cfg.SysTraySingleClick) {
			cfg.SysTraySingleClick = chosen.SysTraySingleClick;
			changed = true;
		}
		if(changed)
			services_.SaveCfg();
	}
	if(StoreWinPlacement(layout[kSysTraySettingsWin], &dialog))
		services_.SaveLayout();
}

// Shows the version, build date and the Qt version in use at run time, which qVersion reports.
void SETTINGS_CONTROLLER::About()
{
	const QString title = window_ ? window_->windowTitle() : GetAppTitle();
	// The title is escaped because the text is rich text, where a "<" or "&" would be read as
	// markup. Passing all the values in one arg call replaces the markers in a single pass, so a
	// "%2" inside a value stays as it is.
	const QString text =
	    QString("<p style=\"font-size:x-large\"><b><i>%1</i></b></p><p></p>"
	            "<table style=\"font-size:small\"><tr><td>%2</td></tr><tr><td>%3 %4</td></tr>"
	            "<tr><td>%5</td></tr></table>"
	            "<p style=\"font-size:x-small\">%6 <a href=\"https://www.qt.io\">Qt %7</a></p>")
	        .arg(title.toHtmlEscaped(), QString::fromStdString(VersionText(1, 2)), tr("Released on"),
	             QString::fromStdString(BuildDateText(__DATE__)), tr("Made by the Dunmerrick Ferrowick developers"),
	             tr("Compiled with"), QString(qVersion()));
	QMessageBox box(window_);
	box.setObjectName("About");
	box.setWindowTitle(tr("About"));
	box.setIconPixmap(IMAGECLASS::Icon(IMAGECLASS::Logo).pixmap(64, 64));
	box.setTextFormat(Qt::RichText);
	// This interaction mode makes the link in the text clickable.
	box.setTextInteractionFlags(Qt::TextBrowserInteraction);
	box.setText(text);
	box.addButton(tr("Close"), QMessageBox::RejectRole)->setObjectName("Close");
	box.exec();
}
