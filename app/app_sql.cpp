// The main window's SQL event log: the connection at start-up and after a change of its
// settings, and the SQL Settings dialog.

#include "app/app.h"

#include <QPointer>

#include "app/sql_backend.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_sql_settings_win.h"

void APP::ConnectSqlLog()
{
	// A failed connection is reported by the worker; the report reaches the log on this
	// thread, and not at all once the window is gone.
	QPointer<APP> self(this);
	sqlLog.SetBackend(MakeQtSqlBackend, [self](const std::string& failure) {
		QMetaObject::invokeMethod(
		    self.data(),
		    [self, failure] {
			    if(self)
				    self->Log(kAppLogSource, "Failure", failure, std::nullopt);
		    },
		    Qt::QueuedConnection);
	});
	sqlLog.Connect();
}

void APP::SqlSettings()
{
	WithSqlSettingsWin dialog(sqlLog.Cfg, SqlDriverAvailable(kSqlOracle), this);
	connect(&dialog, &WithSqlSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kSqlSettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		SQL_CFG chosen = dialog.Result();
		if(!(chosen == sqlLog.Cfg)) {
			if(chosen.Pwd != sqlLog.Cfg.Pwd)
				chosen.PwdUnread.clear(); // a password entered again replaces the lost one
			sqlLog.Cfg = chosen;
			SaveCfg();
			sqlLog.Connect();
		}
	}
	if(StoreWinPlacement(layout[kSqlSettingsWin], &dialog))
		SaveLayout();
}
