// The settings, log, discovery and update controllers on their own: a document, recording services and no main
// window. What the operations change reaches the document, and every save, placement,
// manual topic, prompt and log line goes through the services.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <chrono>

#include "app/core/app_document.h"
#include "app/discovery_controller.h"
#include "app/log_controller.h"
#include "app/settings_controller.h"
#include "app/update_controller.h"
#include "base/clock.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"
#include "tests/app/core/catalogue_texts.h"
#include "tests/app/discovery_answer.h"
#include "tests/support/http_test_server.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_dir.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_devices_found_win.h"
#include "ui/devices/with_discovery_settings_win.h"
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

// Discovery as the test leaves it: no adapters (nothing is sent anywhere), the settings,
// entries and managed devices as they were, every socket closed.
struct DISCOVERY_QUIET {
	DISCOVERY_CFG cfg = Discovery.Cfg;
	std::vector<DISCOVER_NET> entries = Discovery.Discovers;
	int countdown = Discovery.PollCountdown;
	DISCOVERY_QUIET()
	{
		Discovery.SetAdapterSource([](std::vector<NET_ADAPTER>& list) {
			list.clear();
			return 0;
		});
	}
	~DISCOVERY_QUIET()
	{
		Discovery.Close();
		Discovery.SetAdapterSource(GetNetAdapters);
		Discovery.Cfg = cfg;
		Discovery.Discovers = entries;
		Discovery.PollCountdown = countdown;
		while(DeviceList.GetCount() > 0)
			DeviceList.Remove(DeviceList.Get(0));
	}
};

TEST(DiscoveryController, RunsWithoutMainWindowThroughItsServices)
{
	DISCOVERY_QUIET quiet;
	CONTROLLER_FIXTURE f;
	DISCOVERY_CONTROLLER discovery(f.doc, f.services, nullptr, SystemClock());
	std::vector<std::string> nodes;
	int statusRefreshes = 0;
	discovery.addDeviceNode = [&](DEVICE& device) { nodes.push_back(device.Cfg.IpAdr); };
	discovery.refreshDeviceStatus = [&] { statusRefreshes++; };
	auto lastLine = [&] { return f.services.Lines.empty() ? std::string() : f.services.Lines.back(); };

	// Answers from the network: with automatic adding a managed device, shown and logged;
	// without it an entry of the found list. Both are saves the network asked for.
	// Loopback senders only: a device made here is asked for its resources.
	f.doc.discovery.Cfg.AutoAddDevices = true;
	DEVICE* made = discovery.AddDiscoveredDevice("127.1.0.1", 0, true, LinkAnswer());
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(f.doc.devices.IndexOf(made), 0);
	EXPECT_EQ(nodes, (std::vector<std::string>{"127.1.0.1"}));
	EXPECT_EQ(lastLine().rfind("IoT application|Report|Discovery auto created new device entry Device 1", 0), 0u)
	    << lastLine();
	f.doc.discovery.Cfg.AutoAddDevices = false;
	EXPECT_EQ(discovery.AddDiscoveredDevice("127.1.0.1", 0, true, LinkAnswer()), made) << "found, not made";
	ASSERT_NE(discovery.AddDiscoveredDevice("127.1.0.2", 0, true, LinkAnswer()), nullptr);
	EXPECT_EQ(discovery.discovered->GetCount(), 1);
	EXPECT_EQ(f.services.CfgSoonSaves, 2);
	EXPECT_EQ(f.services.CfgSaves, 0);

	// "Devices Found": an answer while it is open adds its row; OK on every row makes both
	// devices, which leave the found list, and saves once.
	int rowsShown = 0;
	AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& d) {
		EXPECT_TRUE(discovery.devicesFound.IsOpen());
		discovery.AddDiscoveredDevice("127.1.0.3", 0, true, LinkAnswer());
		rowsShown = d.RowCount();
		d.List()->selectAll();
		Control<QPushButton>(d, "ok")->click();
	});
	discovery.DevicesFound();
	EXPECT_EQ(rowsShown, 2);
	EXPECT_FALSE(discovery.devicesFound.IsOpen());
	EXPECT_EQ(f.doc.devices.GetCount(), 3);
	EXPECT_EQ(nodes, (std::vector<std::string>{"127.1.0.1", "127.1.0.2", "127.1.0.3"}));
	EXPECT_EQ(discovery.discovered->GetCount(), 0);
	EXPECT_EQ(statusRefreshes, 1);
	EXPECT_EQ(f.services.CfgSaves, 1);
	EXPECT_EQ(f.services.LayoutSaves, 1);
	EXPECT_FALSE(f.services.layout[kAddDeviceListWin].empty());
	EXPECT_EQ(lastLine().rfind("IoT application|Report|Manually created new device entry Device 2", 0), 0u)
	    << lastLine();

	// The settings: Help and "Poll Now" go through the services; automatic adding switched
	// on drops the waiting entries and saves.
	discovery.discovered->Add()->Cfg.IpAdr = "127.1.0.4";
	AnswerNextDialog<WithDiscoverySettingsWin>([](WithDiscoverySettingsWin& d) {
		Control<QPushButton>(d, "Help")->click();
		Control<QPushButton>(d, "Poll")->click();
		Control<QCheckBox>(d, "AutoAddDevices")->setChecked(true);
		Control<QPushButton>(d, "cancel")->click();
	});
	discovery.BackgroundDiscoverySettings(true);
	EXPECT_EQ(f.services.Topics, (std::vector<std::string>{"BackgroundDiscoverySettings"}));
	EXPECT_EQ(lastLine(), "IoT application|Notice|Manual discovery poll message sent");
	EXPECT_TRUE(f.doc.discovery.Cfg.AutoAddDevices);
	EXPECT_EQ(discovery.discovered->GetCount(), 0);
	EXPECT_EQ(f.services.CfgSaves, 2);
	EXPECT_EQ(f.services.LayoutSaves, 2);
}

TEST(UpdateController, RunsWithoutMainWindowThroughItsServices)
{
	CONTROLLER_FIXTURE f;
	UPDATE_CONTROLLER updates(f.doc, f.services, SystemClock());

	// This build has no update server: the user's check says so and sends nothing.
	updates.CheckForUpdates();
	EXPECT_FALSE(updates.update.IsChecking());
	ASSERT_EQ(f.services.Prompts.size(), 1u);
	EXPECT_EQ(f.services.Prompts[0].kind, kPromptInfo);
	EXPECT_EQ(f.services.Prompts[0].text, "This build has no update server.");

	// A server with a newer version: the offer is asked through the services, Yes fetches
	// the installer and the outcome is told there too; the time of the check is stored.
	HTTP_TEST_SERVER server;
	TEMP_DIR downloads;
	server.Reply("/Install.deb", HTTP_TEST_SERVER::Response("installer"));
	server.Reply(kQuery, HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "Install.deb")})));
	updates.update.Init(server.Url(""), 1, 4, 'F', "LinuxOS", downloads.Path());
	f.services.Prompts.clear();
	f.services.Answers = {QMessageBox::Yes, QMessageBox::Ok};
	ClearPromptHistory();
	updates.CheckForUpdates();
	ASSERT_TRUE(QtWaitUntil([&] { return f.services.Prompts.size() == 2; }));
	EXPECT_EQ(f.services.Prompts[0].kind, kPromptYesNo);
	EXPECT_EQ(f.services.Prompts[0].text,
	          "New version 2.01 of the software is available.\nCurrent version is 1.04.\n\nDo you want to install it?");
	EXPECT_EQ(f.services.Prompts[1].kind, kPromptInfo);
	EXPECT_EQ(ReadWholeFile(downloads.File("Install.deb")), "installer");
	EXPECT_NE(f.doc.update.LastUpdateCheck, 0);
	EXPECT_TRUE(PromptHistory().empty()) << "no message box of its own";
}

} // namespace
