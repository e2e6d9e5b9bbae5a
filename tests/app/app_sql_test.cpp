/*
 * Checks what closing the SQL settings dialog does to the configuration file and the SQL log. A
 * handler queued before each SqlSettings() call plays the user, and the store's save counter tells
 * whether that call saved. The base count is taken after start-up, so that saves made until then
 * do not matter.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "tests/app/app_fixture.h"
#include "tests/app/sql_log_checks.h"
#include "tests/support/next_dialog.h"
#include "ui/settings/with_sql_settings_win.h"

namespace {

using namespace std::chrono_literals;

// The dialog changes nothing: nothing is saved. Switching to SQLite saves once and connects
// at once: the next event is a row of the new file.
TEST(AppSqlSettings, AnUnchangedEnterSavesNothingAndAChangeSavesAndConnects)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	const int saves = app.store.cfgSaves;
	AnswerNextDialog<WithSqlSettingsWin>([](WithSqlSettingsWin& d) { d.accept(); });
	app.logs->SqlSettings();
	EXPECT_EQ(app.store.cfgSaves, saves);

	const std::string file = f.dir.File("events.db");
	AnswerNextDialog<WithSqlSettingsWin>([&](WithSqlSettingsWin& d) {
		Control<QComboBox>(d, "SqlType")->setCurrentIndex(2);
		Control<QLineEdit>(d, "DataBase")->setText(QString::fromStdString(file));
		Control<QLineEdit>(d, "Pwd")->setText("never in clear");
		d.accept();
	});
	app.logs->SqlSettings();
	EXPECT_EQ(app.store.cfgSaves, saves + 1);
	EXPECT_EQ(app.sqlLog.Cfg.Type, kSqlSqlite);
	const std::string cfgText = ReadWholeFile(f.CfgPath());
	EXPECT_NE(cfgText.find("\"DataBase\": \"" + file + "\""), std::string::npos);
	// The password must not stand in the file as it was typed.
	EXPECT_EQ(cfgText.find("never in clear"), std::string::npos);

	app.Log("Hall", "Event", "after the change", std::nullopt);
	// The row may still be on its way when Log() returns, so the log has to fall idle and be
	// closed before the file is checked.
	ASSERT_TRUE(WaitUntil([&] { return app.sqlLog.Idle(); }, 10s));
	app.sqlLog.Close();
	EXPECT_TRUE(std::filesystem::exists(file));

	AnswerNextDialog<WithSqlSettingsWin>([](WithSqlSettingsWin& d) { d.reject(); });
	app.logs->SqlSettings();
	EXPECT_EQ(app.store.cfgSaves, saves + 1);
}

} // namespace
