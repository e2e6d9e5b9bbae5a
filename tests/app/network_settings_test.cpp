// "Network settings.." as the Settings menu runs it: the filter, the configuration file and
// the listeners change only when the user left a row in another state than the filter.
// The adapters are a made-up list whose addresses belong to no interface of this machine,
// so reopening the listeners binds nothing and sends nothing.

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "devices/listeners.h"
#include "tests/devices/forms/adapter_fixture.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_network_settings_win.h"

namespace {

struct NETWORK_SETTINGS : DEVICE_WINDOWS {
	void SetUp() override
	{
		DEVICE_WINDOWS::SetUp();
		NetworkFilter.Clear();
		Listeners.SetAdapterSource([](std::vector<NET_ADAPTER>& list) {
			list.push_back(Adapter("lo", 1, "Loopback", {"127.0.0.1", "::1"}));
			list.push_back(Adapter("eth1", 3, "Ethernet", {"192.0.2.10", "2001:db8::10"}));
			list.push_back(Adapter("wlan2", 5, "Wireless", {"198.51.100.20"}));
			return static_cast<int>(list.size());
		});
	}
	void TearDown() override
	{
		Listeners.CloseAll();
		Listeners.SetAdapterSource(GetNetAdapters);
		NetworkFilter.Clear();
		DEVICE_WINDOWS::TearDown();
	}

	// Runs the dialog; `toggles` lists the rows pressed one after the other with the cursor
	// on each. The states the rows showed are handed back.
	QStringList Run(std::initializer_list<int> toggles)
	{
		QStringList shown;
		AnswerNextDialog<WithNetworkSettingsWin>([&](WithNetworkSettingsWin& d) {
			QTreeWidget* list = Control<QTreeWidget>(d, "List");
			for(int r = 0; r < list->topLevelItemCount(); r++)
				shown << list->topLevelItem(r)->text(0) + " " + list->topLevelItem(r)->text(1);
			for(int row : toggles) {
				list->clearSelection();
				list->setCurrentItem(list->topLevelItem(row));
				Control<QPushButton>(d, "Disable")->click();
			}
			Control<QPushButton>(d, "cancel")->click();
		});
		app->settings->NetworkSettings();
		return shown;
	}
};

TEST_F(NETWORK_SETTINGS, AChangeIsSavedOnceWithTheAdaptersIdentity)
{
	const int saves = app->store.cfgSaves;
	EXPECT_EQ(Run({1}), (QStringList{"eth1 enabled", "eth1 enabled", "wlan2 enabled"}));
	EXPECT_EQ(app->store.cfgSaves - saves, 1);

	// The stored entry names the adapter by name, description and number.
	Json saved;
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	EXPECT_EQ(DumpJson(saved["Networks"], -1),
	          R"({"DisabledNetworks":[{"Name":"eth1","Description":"Ethernet","IfaceNum":3}]})");

	// Both addresses of that adapter read disabled from now on, and closing again without a
	// toggle writes nothing.
	EXPECT_EQ(Run({}), (QStringList{"eth1 disabled", "eth1 disabled", "wlan2 enabled"}));
	EXPECT_EQ(app->store.cfgSaves - saves, 1);
}

TEST_F(NETWORK_SETTINGS, NoChangeSavesNothing)
{
	NetworkFilter.Add(Adapter("wlan2", 5, "Wireless", {}));
	const int saves = app->store.cfgSaves;
	struct ROW {
		const char* what;
		std::initializer_list<int> toggles;
	};
	for(const ROW& row : {ROW{"closed at once", {}}, ROW{"a row disabled and enabled again", {0, 0}},
	                      ROW{"a disabled row enabled and disabled again", {2, 2}}}) {
		Run(row.toggles);
		EXPECT_EQ(app->store.cfgSaves, saves) << row.what;
		ASSERT_EQ(NetworkFilter.Items.size(), 1u) << row.what;
		EXPECT_EQ(NetworkFilter.Items[0].Name, "wlan2") << row.what;
	}
}

TEST_F(NETWORK_SETTINGS, EnablingTheLastDisabledAdapterEmptiesTheStoredList)
{
	NetworkFilter.Add(Adapter("wlan2", 5, "Wireless", {}));
	EXPECT_EQ(Run({2}), (QStringList{"eth1 enabled", "eth1 enabled", "wlan2 disabled"}));
	EXPECT_TRUE(NetworkFilter.Items.empty());
	Json saved;
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	EXPECT_EQ(DumpJson(saved["Networks"], -1), R"({"DisabledNetworks":[]})");
}

} // namespace
