// The SQL event log: the connection at start-up and after a change of its settings, and the
// SQL Settings dialog.

#include "app/log_controller.h"

#include <QMainWindow>
#include <QPointer>

#include "app/core/app_document.h"
#include "app/services.h"
#include "app/sql_backend.h"
#include "base/shell.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_sql_settings_win.h"

void LOG_CONTROLLER::ConnectSqlLog()
{
	// A failed connection is reported by the worker; the report reaches the log on this
	// thread, and not at all once the controller (and the window owning it) is gone.
	QPointer<LOG_CONTROLLER> self(this);
	sqlLog_.SetBackend(MakeQtSqlBackend, [self](const std::string& failure) {
		QMetaObject::invokeMethod(
		    self.data(),
		    [self, failure] {
			    if(self)
				    self->services_.Log(kAppLogSource, "Failure", failure, std::nullopt);
		    },
		    Qt::QueuedConnection);
	});
	sqlLog_.Connect();
}

void LOG_CONTROLLER::SqlSettings()
{
	WINDOW_LAYOUT& layout = services_.Layout();
	SQL_CFG& cfg = doc_.sql;
	WithSqlSettingsWin dialog(cfg, SqlDriverAvailable(kSqlOracle), window_);
	connect(&dialog, &WithSqlSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kSqlSettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		SQL_CFG chosen = dialog.Result();
		if(!(chosen == cfg)) {
			if(chosen.Pwd != cfg.Pwd)
				chosen.PwdUnread.clear(); // a password entered again replaces the lost one
			cfg = chosen;
			services_.SaveCfg();
			sqlLog_.Connect();
		}
	}
	if(StoreWinPlacement(layout[kSqlSettingsWin], &dialog))
		services_.SaveLayout();
}
