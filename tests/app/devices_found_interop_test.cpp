// "Devices Found" against real discovery answers: libcoap's coap-server-notls answers the
// polls in the peer namespace, and the window turns the entries the user picks into
// managed devices.

#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/discovery_answer.h"
#include "tests/app/discovery_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_devices_found_win.h"

namespace {

using DevicesFoundWindow = DISCOVERY_WINDOWS;

// The discovery sockets as "group on address".
std::set<std::string> SocketSet()
{
	// A set sorts the strings and drops repeats, so two snapshots compare equal whatever order the
	// sockets were opened in.
	std::set<std::string> out;
	for(const auto& s : Discovery.Sockets())
		out.insert(s->Group + " on " + s->IfaceAddress);
	return out;
}

// Waits, inside the window's own event loop, until it shows `rows` rows.
bool WaitForRows(const WithDevicesFoundWin& dialog, int rows, int ms)
{
	// The caller is a callback that holds up the event loop, so pending events are processed while
	// waiting; otherwise no answer could become a row. The comparison is "at least", because
	// several rows can arrive between two looks.
	return WaitUntil([&] { return dialog.RowCount() >= rows; }, std::chrono::milliseconds(ms),
	                 [] { QCoreApplication::processEvents(); });
}

// Adds the rows to whatever is selected already. The rows must exist: topLevelItem gives null past
// the end and the result is used unchecked, so callers make sure of the row count first.
void SelectRows(WithDevicesFoundWin& dialog, std::initializer_list<int> rows)
{
	for(int row : rows)
		dialog.List()->topLevelItem(row)->setSelected(true);
}

// Keeps the order of the device list, so a comparison also checks the order in which devices were
// added.
std::vector<std::string> ManagedAddresses()
{
	std::vector<std::string> out;
	for(int i = 0; i < DeviceList.GetCount(); i++)
		out.push_back(DeviceList.Get(i)->Cfg.IpAdr);
	return out;
}

// The callback runs while DevicesFound() is still showing the window. It copies what the rows show
// into variables of the test, and these are compared with the managed devices, the log and the
// remaining entry once the window has closed.
TEST_F(DevicesFoundWindow, OkOnTwoOfThreeAnsweringDevicesMakesThemAndLeavesTheThird)
{
	// Three rows come from two servers: the IPv4 one is reached through both subnets and the other
	// one by its link-local address. With one subnet the wait for the third row would run out.
	ASSERT_TRUE(secondSubnet) << "the second subnet of the test namespaces could not be added";
	StartDevice(kGroupIpv4);
	StartDevice(kGroupIpv6Link);
	std::vector<FOUND_ROW> picked;
	std::string leftAddress;
	int savesBeforeOk = 0;
	AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& dialog) {
		// Servers answer a multicast request after up to 5 s (RFC 7252 8.2); the window polls
		// again with the background countdown.
		if(!WaitForRows(dialog, 3, 15000)) {
			// A fatal assertion would leave the callback with the window still open. Rejecting it
			// lets DevicesFound() return, and the empty list of picked rows then ends the test at
			// its first assertion.
			ADD_FAILURE() << "only " << dialog.RowCount() << " devices answered";
			dialog.reject();
			return;
		}
		for(int row = 0; row < 3; row++) {
			const QTreeWidgetItem* item = dialog.List()->topLevelItem(row);
			// The texts are copied because the row items belong to the window and are gone when
			// the values are compared.
			const FOUND_ROW shown{item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toInt(),
			                      item->text(3).toStdString()};
			EXPECT_EQ(shown.Name.rfind("Device ", 0), 0u) << "row " << row << " has its entry's name";
			// v0 is the fixture's value, the system's interface index plus one, not the bare
			// index.
			EXPECT_EQ(shown.NetIfaceNum, v0) << shown.IpAdr;
			if(row < 2)
				picked.push_back(shown);
			else
				leftAddress = shown.IpAdr;
		}
		SelectRows(dialog, {0, 1});
		// Taken right before OK, so that a save made earlier, while the answers came in, is not
		// counted as one of OK's.
		savesBeforeOk = app->store.cfgSaves;
		Control<QPushButton>(dialog, "ok")->click();
	});
	app->discovery->DevicesFound();

	ASSERT_EQ(picked.size(), 2u);
	ASSERT_EQ(DeviceList.GetCount(), 2);
	// The devices are expected in the order of the rows, so one index serves both lists.
	for(int i = 0; i < 2; i++) {
		const DEVICE_CFG& cfg = DeviceList.Get(i)->Cfg;
		EXPECT_EQ(cfg.Name, picked[i].Name);
		EXPECT_EQ(cfg.IpAdr, picked[i].IpAdr);
		EXPECT_EQ(cfg.NetIfaceNum, picked[i].NetIfaceNum);
		EXPECT_EQ(cfg.Description, picked[i].Description);
	}
	std::vector<std::string> made;
	for(const std::string& line : f.LogLines())
		if(line.rfind("Report|Manually created new device entry ", 0) == 0)
			made.push_back(line);
	ASSERT_EQ(made.size(), 2u);
	EXPECT_NE(made[0].find(picked[0].IpAdr), std::string::npos) << made[0];
	EXPECT_NE(made[1].find(picked[1].IpAdr), std::string::npos) << made[1];
	// One save covers both devices; a save for each would make it two more.
	EXPECT_EQ(app->store.cfgSaves, savesBeforeOk + 1);
	ASSERT_EQ(app->discovery->discovered->GetCount(), 1);
	EXPECT_EQ(app->discovery->discovered->Get(0)->Cfg.IpAdr, leftAddress);
	EXPECT_EQ(app->views.tree->topLevelItem(0)->childCount(), 2);
	EXPECT_FALSE(app->discovery->devicesFound.IsOpen());
}

// Background discovery is opened first and its sockets noted. Then the window is closed in four
// ways, and after each one the same set of sockets must be open again.
TEST_F(DevicesFoundWindow, ClosingReturnsDiscoveryToBackgroundMode)
{
	DISCOVER_NET entry;
	entry.Name = "v0";
	entry.UseIp6_2 = false;
	entry.BackGnd = true;
	Discovery.Discovers = {entry};
	Discovery.Open(false);
	const std::set<std::string> background = SocketSet();
	ASSERT_FALSE(background.empty());
	ASSERT_EQ(background.count(std::string(kGroupIpv6Link) + " on 10.99.0.2"), 0u);

	// Gives the window a row, which the double-click case needs.
	app->discovery->discovered->Add()->Cfg.IpAdr = "10.99.0.50";
	struct CASE {
		const char* how;
		std::function<void(WithDevicesFoundWin&)> close;
	} cases[] = {
	    {"Cancel", [](WithDevicesFoundWin& d) { Control<QPushButton>(d, "cancel")->click(); }},
	    {"Enter", [](WithDevicesFoundWin& d) { Control<QPushButton>(d, "ok")->click(); }},
	    {"a double click",
	     [](WithDevicesFoundWin& d) {
		     // Emitting the signal by hand does not move the current item as a real double click
		     // does, so it is set first.
		     d.List()->setCurrentItem(d.List()->topLevelItem(0));
		     emit d.List()->itemDoubleClicked(d.List()->topLevelItem(0), 0);
	     }},
	    {"the main window closing it", [this](WithDevicesFoundWin&) { app->discovery->devicesFound.Close(); }},
	};
	for(const CASE& c : cases) {
		// Starts false for each case, so a window that never opened fails the check under that
		// case's name.
		bool forced = false;
		AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& dialog) {
			EXPECT_TRUE(app->discovery->devicesFound.IsOpen());
			// Every usable address, IPv6 link-local included, whatever the entries say.
			const std::set<std::string> open = SocketSet();
			// The strings begin with the group, so a match at position 0 finds the link-local
			// group on whichever address it was joined.
			forced = std::any_of(open.begin(), open.end(),
			                     [](const std::string& s) { return s.rfind(kGroupIpv6Link, 0) == 0; });
			c.close(dialog);
		});
		app->discovery->DevicesFound();
		EXPECT_TRUE(forced) << c.how;
		EXPECT_EQ(SocketSet(), background) << c.how;
		EXPECT_FALSE(app->discovery->devicesFound.IsOpen()) << c.how;
	}
}

TEST_F(DevicesFoundWindow, RowsArrivingWhileOpenStandForTheirEntriesAndNoAddressIsManagedTwice)
{
	DEVICE* managed = DeviceList.Add();
	managed->Cfg.Name = "Lamp";
	managed->Cfg.IpAdr = "10.99.0.40";
	DEVICE* waiting = app->discovery->discovered->Add();
	waiting->Cfg.Name = "Device 1";
	waiting->Cfg.IpAdr = "10.99.0.41";
	waiting->Cfg.NetIfaceNum = v0;
	waiting->Cfg.Description = "hall";

	// A double click makes the device and keeps the entry.
	AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& dialog) {
		// The managed Lamp has no row; the one row is the waiting entry's.
		ASSERT_EQ(dialog.RowCount(), 1);
		dialog.List()->setCurrentItem(dialog.List()->topLevelItem(0));
		emit dialog.List()->itemDoubleClicked(dialog.List()->topLevelItem(0), 0);
	});
	const int saves = app->store.cfgSaves;
	app->discovery->DevicesFound();
	EXPECT_EQ(ManagedAddresses(), (std::vector<std::string>{"10.99.0.40", "10.99.0.41"}));
	EXPECT_EQ(DeviceList.Get(1)->Cfg.Description, "hall");
	EXPECT_EQ(DeviceList.Get(1)->Cfg.NetIfaceNum, v0);
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
	ASSERT_EQ(app->discovery->discovered->GetCount(), 1) << "shown again next time";

	// Answers while the window is open: a managed sender and a waiting one add no row, a
	// new one adds its entry's row once. Enter on every row makes only what is not managed.
	AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& dialog) {
		ASSERT_EQ(dialog.RowCount(), 1);
		// The first sender is managed, the second is both managed and waiting, and the third is
		// new and answers twice: 1 row + 1 new = 2.
		for(const char* sender : {"10.99.0.40", "10.99.0.41", "10.99.0.42", "10.99.0.42"})
			app->discovery->AddDiscoveredDevice(sender, v0, true, LinkAnswer());
		ASSERT_EQ(dialog.RowCount(), 2);
		const QTreeWidgetItem* added = dialog.List()->topLevelItem(1);
		EXPECT_EQ(added->text(0), "Device 2");
		EXPECT_EQ(added->text(1), "10.99.0.42");
		EXPECT_EQ(added->text(2).toInt(), v0);
		dialog.List()->selectAll();
		Control<QPushButton>(dialog, "ok")->click();
	});
	app->discovery->DevicesFound();
	EXPECT_EQ(ManagedAddresses(), (std::vector<std::string>{"10.99.0.40", "10.99.0.41", "10.99.0.42"}));
	EXPECT_EQ(DeviceList.Get(2)->Cfg.Name, "Device 2");
	EXPECT_EQ(DeviceList.Get(2)->Cfg.NetIfaceNum, v0);
	EXPECT_EQ(app->discovery->discovered->GetCount(), 0) << "entries of managed addresses are gone";
}

TEST_F(DevicesFoundWindow, ScanningBlinksOnlyWithAdapterEntriesAndCancelMakesNothing)
{
	app->discovery->discovered->Add()->Cfg.IpAdr = "10.99.0.43";
	for(bool entries : {false, true}) {
		Discovery.Discovers.clear();
		if(entries)
			Discovery.Discovers.push_back(Net("v0", "", false));
		std::vector<int> bar;
		AnswerNextDialog<WithDevicesFoundWin>([&](WithDevicesFoundWin& dialog) {
			for(int i = 0; i < 3; i++) {
				// Read before the step, so the three values show the bar after zero, one and two
				// steps made here.
				bar.push_back(dialog.Scanning());
				app->discovery->ScanningTick();
			}
			// With everything selected, it is Cancel and not an empty selection that keeps devices
			// from being made.
			dialog.List()->selectAll();
			Control<QPushButton>(dialog, "cancel")->click();
		});
		const int saves = app->store.cfgSaves;
		app->discovery->DevicesFound();
		ASSERT_EQ(bar.size(), 3u);
		// The per-second step may have blinked once before the first look.
		if(entries) {
			// The first value decides the rest: from 0 the bar must go 0, 100, 0, and from 100 it
			// must go 100, 0, 100.
			EXPECT_EQ(bar, (std::vector<int>{bar[0], 100 - bar[0], bar[0]}));
		}
		else {
			EXPECT_EQ(bar, (std::vector<int>{0, 0, 0}));
		}
		EXPECT_EQ(DeviceList.GetCount(), 0);
		EXPECT_EQ(app->discovery->discovered->GetCount(), 1);
		EXPECT_EQ(app->store.cfgSaves, saves);
	}
	EXPECT_NO_THROW(app->discovery->ScanningTick()) << "nothing to blink once closed";
}

} // namespace
