/*
 * Checks that the SQL settings dialog shows a stored SQL_CFG, returns the edits unchanged and
 * offers Oracle under the right conditions. The tests set the controls directly and read Result()
 * without running exec(), so closing the dialog plays no part here. The second constructor
 * argument tells whether the Oracle driver is present.
 */
#include "ui/settings/with_sql_settings_win.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/next_dialog.h"

namespace {

// The settings the tests start from. The host carries its port in the same string, and the dialog
// must keep both together in its one Host field.
const SQL_CFG kStored{.Type = kSqlMySql,
                      .DataBase = "iot",
                      .Host = "db.example:3307",
                      .User = "logger",
                      .Pwd = "s3cret",
                      .PwdUnread = {}};

TEST(WithSqlSettingsWin, ShowsTheSettingsWithThePasswordMaskedAndHandsBackTheEdits)
{
	WithSqlSettingsWin dialog(kStored, false);
	EXPECT_EQ(dialog.windowTitle(), "SQL Settings");
	QComboBox* type = Control<QComboBox>(dialog, "SqlType");
	ASSERT_NE(type, nullptr);
	// The position in this list matters below: index 2 is SQLite as long as Oracle is not offered.
	EXPECT_EQ(Items(type), (QStringList{"Not used", "My SQL", "SQLite"})) << "Oracle only with its driver";
	EXPECT_EQ(type->currentText(), "My SQL");
	QLineEdit* pwd = Control<QLineEdit>(dialog, "Pwd");
	ASSERT_NE(pwd, nullptr);
	EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
	EXPECT_EQ(pwd->text(), "s3cret");
	EXPECT_EQ(Control<QLineEdit>(dialog, "Host")->text(), "db.example:3307");
	// The whole record is compared, so a field that the dialog failed to carry through would show
	// up here.
	EXPECT_EQ(dialog.Result(), kStored) << "nothing touched, nothing changed";

	type->setCurrentIndex(2);
	Control<QLineEdit>(dialog, "DataBase")->setText("/var/lib/iot.db");
	Control<QLineEdit>(dialog, "Host")->setText("");
	Control<QLineEdit>(dialog, "User")->setText("me");
	// Quotes, semicolons and dashes must come back exactly as typed.
	pwd->setText("x'; --");
	EXPECT_EQ(dialog.Result(), (SQL_CFG{.Type = kSqlSqlite,
	                                    .DataBase = "/var/lib/iot.db",
	                                    .Host = "",
	                                    .User = "me",
	                                    .Pwd = "x'; --",
	                                    .PwdUnread = {}}));
}

TEST(WithSqlSettingsWin, OracleIsOfferedWithItsDriverOrWhenAlreadyChosen)
{
	// Oracle adds a fourth entry if the driver is there or if the stored type already is Oracle,
	// so opening the dialog does not lose that choice. Type 9 matches no entry: the list shows
	// nothing and the result is -1.
	struct CASE {
		const char* name;
		int type;
		bool driver;
		int entries;
		QString shown;
		int result;
	} cases[] = {
	    {"driver installed", kSqlNotUsed, true, 4, "Not used", kSqlNotUsed},
	    {"Oracle stored, no driver", kSqlOracle, false, 4, "Oracle SQL", kSqlOracle},
	    {"a type out of range shows none", 9, false, 3, "", -1},
	};
	for(const CASE& c : cases) {
		SQL_CFG cfg = kStored;
		cfg.Type = c.type;
		WithSqlSettingsWin dialog(cfg, c.driver);
		QComboBox* type = Control<QComboBox>(dialog, "SqlType");
		EXPECT_EQ(type->count(), c.entries) << c.name;
		EXPECT_EQ(type->currentText(), c.shown) << c.name;
		EXPECT_EQ(dialog.Result().Type, c.result) << c.name;
	}
}

TEST(WithSqlSettingsWin, HelpAsksForTheSqlTopic)
{
	WithSqlSettingsWin dialog(kStored, false);
	QString topic;
	// Both objects live in one thread, so the lambda runs during click() and `topic` is set before
	// the check.
	QObject::connect(&dialog, &WithSqlSettingsWin::HelpRequested, [&](const QString& t) { topic = t; });
	Control<QPushButton>(dialog, "Help")->click();
	EXPECT_EQ(topic, "SQL");
}

} // namespace
