// The discovery settings windows: adding adapters through the selection and the multicast
// settings, removing them, and what the settings window stores when it closes. The adapters
// are a fixed list; the sockets discovery opens on them stay in the test namespaces.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "devices/device_list.h"
#include "tests/app/discovery_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_discovery_settings_win.h"
#include "ui/devices/with_edit_multicasts_win.h"
#include "ui/devices/with_network_adapters_win.h"

namespace {

// Puts two made-up adapters in place of the system's: lan, which is up and has two addresses, and
// wifi, which is down and has one. The base fixture's TearDown() sets the real adapter source
// again.
struct DiscoverySettings : DISCOVERY_WINDOWS {
	void SetUp() override
	{
		DISCOVERY_WINDOWS::SetUp();
		// A skip in the base SetUp() returns from that function alone, so it has to be asked about
		// here before going on.
		if(IsSkipped())
			return;
		NET_ADAPTER lan;
		lan.AdapterName = "lan";
		lan.Number = 90;
		lan.Description = "Ethernet";
		lan.Up = true;
		lan.Addresses = {{"192.0.2.9"}, {"fe80::9"}};
		// Starts as a copy of lan, and each field set above is then given its own value.
		NET_ADAPTER wifi = lan;
		wifi.AdapterName = "wifi";
		wifi.Number = 91;
		wifi.Description = "Wireless";
		wifi.Up = false;
		wifi.Addresses = {{"198.51.100.3"}};
		// The adapters are captured by value because discovery calls this source long after
		// SetUp() has returned.
		Discovery.SetAdapterSource([lan, wifi](std::vector<NET_ADAPTER>& out) {
			out.push_back(lan);
			out.push_back(wifi);
			return static_cast<int>(out.size());
		});
	}

	// Joins the first three columns with bars. An empty column leaves two bars side by side, as in
	// "lan||Ethernet".
	static std::vector<std::string> Rows(const QTreeWidget* list)
	{
		std::vector<std::string> rows;
		for(int r = 0; r < list->topLevelItemCount(); r++) {
			const QTreeWidgetItem* item = list->topLevelItem(r);
			rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
		}
		return rows;
	}
};

// The dialogs are nested: settings, adapters, then one multicast dialog for each accepted adapter.
// Each callback sets up the answer to the next dialog before the click that opens it, since that
// click does not return until the inner dialog is closed. The results are collected on the way and
// compared at the end.
TEST_F(DiscoverySettings, EnterAddsTheAcceptedAdaptersWithTheirOwnDescriptionAndAsksForAPort)
{
	std::vector<std::string> offered, offeredAgain, listed;
	bool addEnabledAtEnd = true;
	AnswerNextDialog<WithDiscoverySettingsWin>([&](WithDiscoverySettingsWin& settings) {
		EXPECT_EQ(settings.windowTitle(), "Background Discovery Settings");
		AnswerNextDialog<WithNetworkAdaptersWin>([&](WithNetworkAdaptersWin& adapters) {
			// Read before the dialog closes, as the list goes with it.
			offered = Rows(adapters.List());
			adapters.List()->selectAll();
			// The first: a custom group without a port is refused, and the dialog asks again.
			AnswerNextDialog<WithEditMulticastsWin>([&](WithEditMulticastsWin& multicast) {
				Control<QGroupBox>(multicast, "Custom")->setChecked(true);
				Control<QLineEdit>(multicast, "CustomIp")->setText("239.1.2.3");
				// Above the highest port, 65535, so OK brings a prompt and then the same dialog
				// again instead of an entry.
				Control<QSpinBox>(multicast, "CustomPort")->setValue(70000);
				// Switched off here, yet the entry is expected with BackGnd set: the form it was
				// added through decides that, not this box.
				Control<QCheckBox>(multicast, "BackGroundPolling")->setChecked(false);
				AnswerNextDialog<WithEditMulticastsWin>([&](WithEditMulticastsWin& again) {
					EXPECT_EQ(Control<QLineEdit>(again, "CustomIp")->text(), "239.1.2.3") << "the input is kept";
					Control<QSpinBox>(again, "CustomPort")->setValue(5690);
					// The second: cancelled.
					AnswerNextDialog<WithEditMulticastsWin>(
					    [](WithEditMulticastsWin& second) { Control<QPushButton>(second, "cancel")->click(); });
					// Accepting the port finishes lan and moves on to wifi, whose dialog is
					// cancelled. That is why one entry results from two selected adapters.
					Control<QPushButton>(again, "ok")->click();
				});
				Control<QPushButton>(multicast, "ok")->click();
			});
			Control<QPushButton>(adapters, "ok")->click();
		});
		Control<QPushButton>(settings, "Add")->click();
		// The Add click has returned by now, so the list already shows the outcome of the nested
		// dialogs while the settings window is still open.
		listed = Rows(settings.List());
		AnswerNextDialog<WithNetworkAdaptersWin>([&](WithNetworkAdaptersWin& adapters) {
			offeredAgain = Rows(adapters.List());
			Control<QPushButton>(adapters, "cancel")->click();
		});
		Control<QPushButton>(settings, "Add")->click();
		addEnabledAtEnd = Control<QPushButton>(settings, "Add")->isEnabled();
		Control<QPushButton>(settings, "cancel")->click();
	});
	// One answer for the one prompt expected, the refused port. It is set before the window opens
	// because the prompt comes up during the call below.
	ScriptPromptAnswers({QMessageBox::Close});
	const int saves = app->store.cfgSaves;
	// On a loaded machine the dialogs can take longer than a second; the per-second step would
	// then poll and rearm the countdown before it is read.
	for(QTimer* timer : app->findChildren<QTimer*>())
		timer->stop();
	// A value far from 1, so the 1 found afterwards can only have been set by the settings call
	// and not counted down to.
	Discovery.PollCountdown = 50;
	app->discovery->BackgroundDiscoverySettings(true);

	// The middle column is empty for an adapter that is up. The last one joins the description
	// with the addresses, though the entry made from it keeps "Ethernet" alone.
	EXPECT_EQ(offered, (std::vector<std::string>{"lan||Ethernet for 192.0.2.9 and fe80::9",
	                                             "wifi|Network is down|Wireless for 198.51.100.3"}));
	ASSERT_EQ(Discovery.Discovers.size(), 1u);
	const DISCOVER_NET& entry = Discovery.Discovers[0];
	EXPECT_EQ(entry.Name, "lan");
	EXPECT_EQ(entry.Description, "Ethernet") << "the adapter's own description";
	EXPECT_TRUE(entry.BackGnd) << "the settings form's entries serve background discovery";
	EXPECT_TRUE(entry.UseCustomIP);
	EXPECT_EQ(entry.CustomIP, "239.1.2.3");
	EXPECT_EQ(entry.CustomIpPort, 5690);
	// Here the middle column says "Enabled" for an entry that serves background discovery; it is
	// empty for one that does not.
	EXPECT_EQ(listed, (std::vector<std::string>{"lan|Enabled|Ethernet"}));
	EXPECT_EQ(offeredAgain, (std::vector<std::string>{"wifi|Network is down|Wireless for 198.51.100.3"}))
	    << "an adapter with an entry is not offered again";
	EXPECT_TRUE(addEnabledAtEnd);
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
	EXPECT_NE(PromptHistory()[0].text.indexOf("65535"), -1) << PromptHistory()[0].text.toStdString();
	EXPECT_EQ(Discovery.PollCountdown, 1) << "the new entry is polled on the next second";
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
	EXPECT_EQ(Discovery.Sockets().size(), 3u)
	    << "reopened with the new entry: its two default groups and its custom one";
}

// The cases sit on both sides of the limits: 0 and 65536 are refused, 1 and 65535 are taken. With
// the custom group off, even 99999 goes through without a prompt.
TEST_F(DiscoverySettings, PortRangeIsCheckedOnlyForACustomGroup)
{
	struct CASE {
		bool custom;
		int port;
		bool refused;
	} cases[] = {{true, 0, true},      {true, -5, true},  {true, 65536, true},  {true, 1, false},
	             {true, 65535, false}, {false, 0, false}, {false, 99999, false}};
	for(const CASE& c : cases) {
		// A new entry for each case, so no port is carried over from the one before and a refused
		// port leaves the initial 0.
		Discovery.Discovers = {Net("lan", "Ethernet", false)};
		// Cleared for each case, so that the count below is of this case's prompts.
		ClearPromptHistory();
		if(c.refused)
			ScriptPromptAnswers({QMessageBox::Close});
		AnswerNextDialog<WithDiscoverySettingsWin>([&](WithDiscoverySettingsWin& settings) {
			// Edit needs a row to work on, so the single entry is made current first.
			settings.List()->setCurrentItem(settings.List()->topLevelItem(0));
			AnswerNextDialog<WithEditMulticastsWin>([&](WithEditMulticastsWin& multicast) {
				Control<QGroupBox>(multicast, "Custom")->setChecked(c.custom);
				Control<QSpinBox>(multicast, "CustomPort")->setValue(c.port);
				if(c.refused) {
					// Asked again: given up with Cancel.
					AnswerNextDialog<WithEditMulticastsWin>(
					    [](WithEditMulticastsWin& again) { Control<QPushButton>(again, "cancel")->click(); });
				}
				Control<QPushButton>(multicast, "ok")->click();
			});
			Control<QPushButton>(settings, "Edit")->click();
			Control<QPushButton>(settings, "cancel")->click();
		});
		app->discovery->BackgroundDiscoverySettings(true);
		EXPECT_EQ(PromptHistory().size(), c.refused ? 1u : 0u) << c.custom << " " << c.port;
		// A port given without a custom group is still stored as typed, 99999 included; the check
		// does not replace it with 0.
		EXPECT_EQ(Discovery.Discovers[0].CustomIpPort, c.refused ? 0 : c.port) << c.custom << " " << c.port;
	}
}

// Opens the same window in its other form, with false passed to BackgroundDiscoverySettings(). An
// adapter is added by double click and the older entry removed, and the prompt history must stay
// empty throughout.
TEST_F(DiscoverySettings, NetworksFormAddsIdleEntriesRemovesWithoutAskingAndDisablesBackgroundSettings)
{
	Discovery.Discovers = {Net("old", "Ethernet", true)};
	AnswerNextDialog<WithDiscoverySettingsWin>([&](WithDiscoverySettingsWin& settings) {
		EXPECT_EQ(settings.windowTitle(), "Networks Being Scanned");
		// These three belong to background polling, which this form does not set.
		for(const char* name : {"AutoAddDevices", "PollSecs", "Poll"})
			EXPECT_FALSE(Control<QWidget>(settings, name)->isEnabled()) << name;
		// A double click adds the adapter at once, with the default groups.
		AnswerNextDialog<WithNetworkAdaptersWin>([&](WithNetworkAdaptersWin& adapters) {
			QTreeWidgetItem* lan = adapters.List()->topLevelItem(0);
			adapters.List()->setCurrentItem(lan);
			emit adapters.List()->itemDoubleClicked(lan, 0);
		});
		Control<QPushButton>(settings, "Add")->click();
		EXPECT_EQ(Rows(settings.List()), (std::vector<std::string>{"old|Enabled|Ethernet", "lan||Ethernet"}));
		// Row 0 is "old", so the entry left after the removal has to be the one just added.
		settings.List()->topLevelItem(0)->setSelected(true);
		Control<QPushButton>(settings, "Del")->click();
		Control<QPushButton>(settings, "cancel")->click();
	});
	app->discovery->BackgroundDiscoverySettings(false);
	EXPECT_TRUE(PromptHistory().empty());
	ASSERT_EQ(Discovery.Discovers.size(), 1u);
	EXPECT_EQ(Discovery.Discovers[0].Name, "lan");
	EXPECT_EQ(Discovery.Discovers[0].Description, "Ethernet");
	EXPECT_FALSE(Discovery.Discovers[0].BackGnd) << "entries of this form are not used in the background";
}

// Three visits to the window in a row: one that removes an entry, one that changes nothing and one
// that changes settings. The save count is compared after each.
TEST_F(DiscoverySettings, RemoveAsksForEachRowAndClosingStoresOnlyChangedSettings)
{
	Discovery.Discovers = {Net("a", "", true), Net("b", "", true), Net("c", "", true)};
	// This waiting device shows the difference between the visits: it outlasts the one without a
	// change and is dropped once automatic adding is on.
	app->discovery->discovered->Add()->Cfg.IpAdr = "10.99.0.60";
	// The answers are used in the order of the questions. With rows 0 and 2 selected, "c" is asked
	// about first and kept by No, then "a" is removed by Yes, which leaves "b" and "c". Going
	// upwards, a removal does not shift the rows still to be asked about.
	ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
	const int saves = app->store.cfgSaves;
	AnswerNextDialog<WithDiscoverySettingsWin>([&](WithDiscoverySettingsWin& settings) {
		settings.List()->topLevelItem(0)->setSelected(true);
		settings.List()->topLevelItem(2)->setSelected(true);
		Control<QPushButton>(settings, "Del")->click();
		Control<QPushButton>(settings, "cancel")->click();
	});
	app->discovery->BackgroundDiscoverySettings(true);
	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_NE(PromptHistory()[0].text.indexOf("\"c\""), -1) << "asked from the last row up";
	EXPECT_NE(PromptHistory()[1].text.indexOf("\"a\""), -1);
	ASSERT_EQ(Discovery.Discovers.size(), 2u);
	EXPECT_EQ(Discovery.Discovers[0].Name, "b");
	EXPECT_EQ(Discovery.Discovers[1].Name, "c");
	// One removal out of two questions still makes a single save.
	EXPECT_EQ(app->store.cfgSaves, saves + 1);

	// Closing without a change stores nothing; switching automatic adding on drops the
	// waiting devices and polls on the next second.
	const int unchanged = app->store.cfgSaves;
	AnswerNextDialog<WithDiscoverySettingsWin>(
	    [](WithDiscoverySettingsWin& settings) { Control<QPushButton>(settings, "cancel")->click(); });
	app->discovery->BackgroundDiscoverySettings(true);
	EXPECT_EQ(app->store.cfgSaves, unchanged);
	EXPECT_EQ(app->discovery->discovered->GetCount(), 1);
	AnswerNextDialog<WithDiscoverySettingsWin>([](WithDiscoverySettingsWin& settings) {
		Control<QCheckBox>(settings, "AutoAddDevices")->setChecked(true);
		Control<QSpinBox>(settings, "PollSecs")->setValue(30);
		Control<QPushButton>(settings, "cancel")->click();
	});
	app->discovery->BackgroundDiscoverySettings(true);
	EXPECT_TRUE(Discovery.Cfg.AutoAddDevices);
	EXPECT_EQ(Discovery.Cfg.PollSecs, 30);
	EXPECT_EQ(app->discovery->discovered->GetCount(), 0);
	EXPECT_EQ(Discovery.PollCountdown, 1);
	// Both changed settings are stored by one save when the window closes.
	EXPECT_EQ(app->store.cfgSaves, unchanged + 1);
}

} // namespace

namespace {

// Poll is clicked while the entry is still listed, then the box is checked in the same window. The
// list and buttons are read at once, so they show what the box does before closing; the stored
// setting, the countdown and the sockets are checked after it.
TEST_F(DiscoverySettings, UseAllHidesTheEntriesUntilClosedAndPollNowSendsAndLogs)
{
	Discovery.Discovers = {Net("lan", "Ethernet", true)};
	std::vector<std::string> rowsBefore, rowsWithAll;
	std::vector<bool> buttonsWithAll;
	AnswerNextDialog<WithDiscoverySettingsWin>([&](WithDiscoverySettingsWin& settings) {
		rowsBefore = Rows(settings.List());
		Control<QPushButton>(settings, "Poll")->click();
		Control<QCheckBox>(settings, "UseAll")->setChecked(true);
		rowsWithAll = Rows(settings.List());
		for(const char* name : {"Add", "Edit", "Del"})
			buttonsWithAll.push_back(Control<QPushButton>(settings, name)->isEnabled());
		Control<QPushButton>(settings, "cancel")->click();
	});
	const int saves = app->store.cfgSaves;
	app->discovery->BackgroundDiscoverySettings(true);
	EXPECT_EQ(rowsBefore, (std::vector<std::string>{"lan|Enabled|Ethernet"}));
	EXPECT_TRUE(rowsWithAll.empty());
	EXPECT_EQ(buttonsWithAll, (std::vector<bool>{false, false, false}));
	const std::vector<std::string> log = f.LogLines();
	// The line is searched for and not compared with the whole log, which can hold other lines.
	EXPECT_NE(std::find(log.begin(), log.end(), "Notice|Manual discovery poll message sent"), log.end());
	EXPECT_TRUE(Discovery.Cfg.UseAllNetInterfaces);
	EXPECT_EQ(Discovery.PollCountdown, 1);
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
	// Two addresses of lan and one of wifi make three; wifi counts although it is down.
	EXPECT_EQ(Discovery.Sockets().size(), 3u) << "every address of both adapters";
	ASSERT_EQ(Discovery.Discovers.size(), 1u) << "the entries stay";
}

} // namespace
