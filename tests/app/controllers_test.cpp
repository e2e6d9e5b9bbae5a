// The settings and log controllers on their own: a document, recording services and no main
// window. What the operations change reaches the document, and every save, placement,
// manual topic, prompt and log line goes through the services.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>

#include "app/core/app_document.h"
#include "app/log_controller.h"
#include "app/settings_controller.h"
#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_dir.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/settings/with_app_settings_win.h"
#include "ui/settings/with_log_settings_win.h"
#include "ui/settings/with_sql_settings_win.h"
#include "ui/settings/with_sys_tray_settings_win.h"

namespace {

using namespace std::chrono_literals;

struct CONTROLLER_FIXTURE {
	RECORDING_SERVICES services;
	EVENT_LOG_FILE eventLog;
	SQL_LOG sqlLog;
	APP_DOC doc{eventLog.Period, sqlLog.Cfg};
};

TEST(SettingsController, RunsWithoutMainWindowThroughItsServices)
{
	CONTROLLER_FIXTURE f;
	SETTINGS_CONTROLLER settings(f.doc, f.services, nullptr);
	std::vector<bool> trayShown;
	settings.showTray = [&](bool show) { trayShown.push_back(show); };

	// A changed option saves the configuration once, the first run stores the placement,
	// and Help asks the services for the dialog's topic.
	AnswerNextDialog<WithAppSettingsWin>([](WithAppSettingsWin& d) {
		Control<QCheckBox>(d, "ShowIp")->click();
		Control<QPushButton>(d, "Help")->click();
		Control<QPushButton>(d, "ok")->click();
	});
	settings.AppSettings();
	EXPECT_FALSE(f.doc.cfg.ShowDevIp);
	EXPECT_EQ(f.services.CfgSaves, 1);
	EXPECT_EQ(f.services.LayoutSaves, 1);
	EXPECT_FALSE(f.services.layout[kAppSettingsWin].empty());
	EXPECT_EQ(f.services.Topics, (std::vector<std::string>{"AppSettings"}));

	// The tray turned on from off is shown through the window's callback.
	f.doc.cfg.SystemTrayUse = 0;
	AnswerNextDialog<WithSysTraySettingsWin>([](WithSysTraySettingsWin& d) {
		Control<QRadioButton>(d, "SysTray1")->click();
		Control<QPushButton>(d, "ok")->click();
	});
	settings.SysTraySettings();
	EXPECT_EQ(f.doc.cfg.SystemTrayUse, 1);
	EXPECT_EQ(trayShown, (std::vector<bool>{true}));
	EXPECT_EQ(f.services.CfgSaves, 2);

	// A manual that could not be written is reported through the services' prompt.
	TEMP_DIR out;
	ClearPromptHistory();
	ScriptFileChoices({QString::fromStdString(out.File("gone"))});
	settings.CreateHtmlManual();
	ASSERT_EQ(f.services.Prompts.size(), 1u);
	EXPECT_EQ(f.services.Prompts[0].kind, kPromptError);
	EXPECT_EQ(f.services.Prompts[0].text, "The manual could not be written completely into " + out.File("gone") + ".");
	EXPECT_TRUE(PromptHistory().empty()) << "no message box of its own";
}

TEST(LogController, RunsWithoutMainWindowThroughItsServices)
{
	CONTROLLER_FIXTURE f;
	LOG_CONTROLLER logs(f.doc, f.services, nullptr, f.eventLog, f.sqlLog);

	AnswerNextDialog<WithLogSettingsWin>([](WithLogSettingsWin& d) {
		d.SetPeriod(2);
		d.accept();
	});
	logs.LogSettings();
	EXPECT_EQ(f.eventLog.Period, 2) << "the document's period is the log file's";
	EXPECT_EQ(f.services.CfgSaves, 1);
	EXPECT_EQ(f.services.LayoutSaves, 1);

	// A changed SQL setting saves and connects; a database that cannot be opened is logged
	// through the services, on this thread.
	TEMP_DIR dir;
	const std::string file = dir.File("missing/events.db");
	logs.ConnectSqlLog();
	AnswerNextDialog<WithSqlSettingsWin>([&](WithSqlSettingsWin& d) {
		Control<QComboBox>(d, "SqlType")->setCurrentIndex(2);
		Control<QLineEdit>(d, "DataBase")->setText(QString::fromStdString(file));
		d.accept();
	});
	logs.SqlSettings();
	EXPECT_EQ(f.sqlLog.Cfg.Type, kSqlSqlite);
	EXPECT_EQ(f.services.CfgSaves, 2);
	ASSERT_TRUE(QtWaitUntil([&] { return !f.services.Lines.empty(); }));
	EXPECT_EQ(f.services.Lines[0].rfind("IoT application|Failure|Failed to connect SQLite data base", 0), 0u)
	    << f.services.Lines[0];
	f.sqlLog.Close();
}

} // namespace
