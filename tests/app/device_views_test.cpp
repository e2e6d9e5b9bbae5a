// The device tree, the status list, the ribbon and the device menus following the
// devices of the device list.

#include <QDockWidget>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/actions.h"
#include "base/json_tree.h"
#include "devices/forms/device_keys.h"
#include "coap/coap_msg.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "tests/app/app_fixture.h"
#include "ui/common/image_list.h"

namespace {

// Fills the global DeviceList by hand and checks that the menus, the tree, the status list and the
// ribbon follow it. Tests that use devices empty the list first, and those with a window mostly
// add their devices before opening it, so the views are built from them. After that a test changes
// a DEVICE directly and calls DeviceUpdated with a control number counted from 1, or 0 for the
// device as a whole. The remaining tests cover keys, the tray text, saved arrangements, discovery
// and the choice of new IDs.
int ClassIndex(const std::string& name)
{
	for(int i = 0; i < kCtrlClassCount; i++)
		if(name == CtrlClasses[i].Name)
			return i;
	// A name that is not in the table gives class 0 and no error, so a test has to spell its
	// classes exactly as CtrlClasses does.
	return 0;
}

// Each pair is a control's name and its class name. Every control starts with state 0, which the
// status list shows as Inactive.
DEVICE& AddViewDevice(const std::string& name, const std::string& ip,
                      std::vector<std::pair<std::string, std::string>> ctrls)
{
	DEVICE& d = *DeviceList.Add();
	d.Cfg.Name = name;
	d.Cfg.IpAdr = ip;
	for(const auto& [ctrlName, cls] : ctrls) {
		DEVICE_CTRL c;
		// Taken before the control is added, so IDs run from 1: the first control gets ID 1 and
		// node "/1", and its row reads "Relay </1>".
		c.ID = static_cast<int>(d.Ctrls.size()) + 1;
		c.Cfg.Name = ctrlName;
		c.Cfg.Node = "/" + std::to_string(c.ID);
		c.Cfg.Type = ClassIndex(cls);
		c.State = 0;
		d.Ctrls.push_back(c);
	}
	return d;
}

void ClearViewDevices()
{
	// Each Remove shortens the list, so index 0 is the next device until none is left. References
	// to the removed devices are dead afterwards.
	while(DeviceList.GetCount() > 0)
		DeviceList.Remove(DeviceList.Get(0));
}

// The texts and enabled states of a device menu in one of its forms.
std::vector<std::string> MenuEntries(APP& app, bool statusForm, bool treeForm)
{
	QMenu menu;
	// The status form wins if both flags are set; with neither the main form is filled.
	app.actions->FillDevicesMenu(&menu, statusForm ? DEVICE_FORM::Status
	                                    : treeForm ? DEVICE_FORM::Tree
	                                               : DEVICE_FORM::Main);
	std::vector<std::string> out;
	for(QAction* a : menu.actions())
		if(!a->isSeparator())
			out.push_back((a->isEnabled() ? "+" : "-") + GivenText(a).toStdString());
	return out;
}

QTreeWidgetItem* Root(APP& app)
{
	return app.views.tree->topLevelItem(0);
}

// The old selection is cleared first, as clearing it last would undo the new one. Current item and
// selection are separate in Qt, and setting both keeps the result independent of the tree's
// selection mode.
void Select(APP& app, QTreeWidgetItem* item)
{
	app.views.tree->clearSelection();
	app.views.tree->setCurrentItem(item);
	item->setSelected(true);
}

// Gives name and state, columns 1 and 2. The value in column 3 is left out, and tests that care
// about it read it themselves.
std::vector<std::string> StatusRows(APP& app)
{
	std::vector<std::string> rows;
	for(int r = 0; r < app.views.statusList->topLevelItemCount(); r++) {
		QTreeWidgetItem* row = app.views.statusList->topLevelItem(r);
		rows.push_back(row->text(1).toStdString() + "|" + row->text(2).toStdString());
	}
	return rows;
}

// The button is found by its object name and used without a null check, so the window must have
// created it.
bool DoButtonEnabled(APP& app)
{
	return app.findChild<QToolButton*>("DoButton")->isEnabled();
}

// Creating and managing devices, the actuator group, the counts, the rules and the basic settings
// work with an empty device list. The entries that act on a particular device or control are
// disabled but still listed.
TEST(DeviceMenus, WithoutDevicesOnlyTheEntriesThatNeedNoneAreEnabled)
{
	ClearViewDevices();
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	EXPECT_EQ(MenuEntries(app, false, false),
	          (std::vector<std::string>{"+New device..", "+Manage devices..", "-View device..", "-Device con&trols..",
	                                    "-Set actuator..", "+Set actuator group..", "-Device &query..",
	                                    "-Averages chart..", "-Chart..", "+Device counts..", "+Rules..", "+Basic.."}));
	// The status form without a row, and the tree form with only the root.
	EXPECT_EQ(MenuEntries(app, true, false),
	          (std::vector<std::string>{"-Device con&trols..", "-Set actuator..", "-Device &query..",
	                                    "-Averages chart..", "-Chart.."}));
	Select(app, Root(app));
	EXPECT_TRUE(MenuEntries(app, false, true).empty()) << "the root's context menu is empty";
}

TEST(DeviceMenus, WithDevicesAndASelectionTheFormsFollowThem)
{
	ClearViewDevices();
	AddViewDevice("Lamp", "192.0.2.1", {{"Relay", "relay"}});
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	EXPECT_EQ(MenuEntries(app, false, false),
	          (std::vector<std::string>{"+New device..", "+Manage devices..", "+View device..", "+Device con&trols..",
	                                    "+Set actuator..", "+Set actuator group..", "+Device &query..",
	                                    "+Averages chart..", "+Chart..", "+Device counts..", "+Rules..", "+Basic.."}));
	Select(app, Root(app)->child(0));
	EXPECT_EQ(MenuEntries(app, false, true),
	          (std::vector<std::string>{"+Manage device..", "+View device..", "+Device con&trols..", "+Set actuator..",
	                                    "+Device &query..", "+Averages chart..", "+Chart..", "+Device counts.."}));
	// Selecting the device's node has filled the status list, so row 0 exists. The status form
	// needs a current row to enable its entries.
	app.views.statusList->setCurrentItem(app.views.statusList->topLevelItem(0));
	EXPECT_EQ(MenuEntries(app, true, false),
	          (std::vector<std::string>{"+Device con&trols..", "+Set actuator..", "+Device &query..",
	                                    "+Averages chart..", "+Chart.."}));
	// DeviceList outlives the window, so a device left here would turn up in a later test.
	ClearViewDevices();
}

TEST(DeviceViews, TreeStatusListAndRibbonFollowTheSelection)
{
	ClearViewDevices();
	DEVICE& lamp = AddViewDevice("Lamp", "192.0.2.1", {{"Relay", "relay"}, {"Temp", "temperature sensor"}});
	DEVICE& bare = AddViewDevice("Bare", "192.0.2.2", {});
	APP_FIXTURE f;
	APP& app = f.Open({}, true);

	ASSERT_EQ(Root(app)->childCount(), 2);
	// This pointer is used until the end of the test, so updates have to change the node in place
	// and not rebuild the tree.
	QTreeWidgetItem* lampNode = Root(app)->child(0);
	EXPECT_EQ(lampNode->text(0).toStdString(), "Lamp [192.0.2.1]");
	ASSERT_EQ(lampNode->childCount(), 2);
	EXPECT_EQ(lampNode->child(1)->text(0), "Temp");

	// Root: every control of every device; the ribbon's switch button is on.
	Select(app, Root(app));
	// Bare has no controls and adds no row, which leaves the two of Lamp.
	EXPECT_EQ(StatusRows(app), (std::vector<std::string>{"Relay </1>|Inactive", "Temp </2>|Inactive"}));
	EXPECT_TRUE(DoButtonEnabled(app));

	// A device without controls: nothing to show, nothing to switch.
	Select(app, Root(app)->child(1));
	EXPECT_TRUE(StatusRows(app).empty());
	EXPECT_FALSE(DoButtonEnabled(app));

	// An input control alone: its row only, and no switching.
	Select(app, lampNode->child(1));
	EXPECT_EQ(StatusRows(app), (std::vector<std::string>{"Temp </2>|Inactive"}));
	EXPECT_FALSE(DoButtonEnabled(app));
	Select(app, lampNode->child(0));
	EXPECT_TRUE(DoButtonEnabled(app));

	// A change of the second control (index 2 counts from 1) reaches its node and row.
	Select(app, lampNode);
	lamp.Ctrls[1].State = 1;
	lamp.Ctrls[1].ValueText = "21.5";
	app.DeviceUpdated(lamp, 2);
	EXPECT_EQ(StatusRows(app), (std::vector<std::string>{"Relay </1>|Inactive", "Temp </2>|Active"}));
	EXPECT_EQ(app.views.statusList->topLevelItem(1)->text(3), "21.5");
	EXPECT_EQ(app.views.statusList->topLevelItem(0)->text(3), "") << "the other control is untouched";

	// Offline: the device's node at once, its rows at the next rebuild.
	lamp.Offline = true;
	app.DeviceUpdated(lamp, 0);
	// A null icon has cache key 0, so this asks only that the node has some icon.
	EXPECT_EQ(lampNode->icon(0).cacheKey() != 0, true);
	app.devices->RefreshDeviceStatus();
	EXPECT_EQ(StatusRows(app), (std::vector<std::string>{"Relay </1>|Disconnected", "Temp </2>|Disconnected"}));

	// Two controls of one name keep their own values.
	lamp.Offline = false;
	DEVICE& twin = AddViewDevice("Twin", "192.0.2.3", {{"Same", "relay"}, {"Same", "relay"}});
	// The window was already open when Twin was added, so its node has to be added explicitly. It
	// becomes child 2, after Lamp and Bare.
	app.devices->AddDeviceNode(twin);
	// Without the node in the name both rows read just "Same" instead of "Same </1>" and "Same
	// </2>". An update that looked for its row by name would then hit the first one.
	app.doc.cfg.ShowDevCtrlNode = false;
	Select(app, Root(app)->child(2));
	ASSERT_EQ(app.views.statusList->topLevelItemCount(), 2);
	EXPECT_EQ(app.views.statusList->topLevelItem(0)->text(1), app.views.statusList->topLevelItem(1)->text(1));
	// Ctrls[1] is control number 2, so the second row must change while the first stays Inactive
	// with an empty value.
	twin.Ctrls[1].State = 1;
	twin.Ctrls[1].ValueText = "on";
	app.DeviceUpdated(twin, 2);
	EXPECT_EQ(StatusRows(app), (std::vector<std::string>{"Same|Inactive", "Same|Active"}));
	EXPECT_EQ(app.views.statusList->topLevelItem(0)->text(3), "");
	app.doc.cfg.ShowDevCtrlNode = true;

	// Removing a device removes its node and its rows.
	app.devices->RemoveDeviceNode(bare);
	EXPECT_EQ(Root(app)->childCount(), 2);
	ClearViewDevices();
}

// Being offline covers the control's state in the views but doesn't change it. The relay keeps
// state 1 and value "on" throughout, so coming back must show Active again without a new answer
// from the device.
TEST(DeviceViews, GoingOfflineAndBackShowsInEveryViewAtOnce)
{
	ClearViewDevices();
	DEVICE& lamp = AddViewDevice("Lamp", "192.0.2.1", {{"Relay", "relay"}, {"Temp", "temperature sensor"}});
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	QTreeWidgetItem* node = Root(app)->child(0);
	Select(app, node->child(0));
	lamp.Ctrls[0].State = 1;
	lamp.Ctrls[0].ValueText = "on";
	app.DeviceUpdated(lamp, 1);
	ASSERT_EQ(StatusRows(app), (std::vector<std::string>{"Relay </1>|Active"}));

	// Compares the drawn pixels, as two QIcon objects can't be compared directly.
	auto same = [](const QIcon& icon, int image) {
		return icon.pixmap(16).toImage() == IMAGECLASS::Icon(image).pixmap(16).toImage();
	};
	struct STEP {
		bool offline;
		const char* state;
		int device, relay, temp; // the images of the device's node, its controls and the row
	};
	// The order matters: the second step is a return only because the first took the device
	// offline. On return the relay has its active image, as its state is 1, and the sensor its
	// inactive one, as its state is still 0.
	const STEP steps[] = {
	    {true, "Disconnected", IMAGECLASS::DeviceOffline, IMAGECLASS::Offline, IMAGECLASS::Offline},
	    {false, "Active", IMAGECLASS::Device, GetCtrlImage(lamp.Ctrls[0], true), GetCtrlImage(lamp.Ctrls[1], false)},
	};
	for(const STEP& s : steps) {
		SCOPED_TRACE(s.offline);
		// The device layer flags the device and tells the shell; the selection stays.
		lamp.Offline = s.offline;
		app.DeviceUpdated(lamp, 0);
		QTreeWidgetItem* row = app.views.statusList->topLevelItem(0);
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->text(2).toStdString(), s.state);
		// The last known value stays readable even while the device is offline.
		EXPECT_EQ(row->text(3), "on");
		EXPECT_TRUE(same(row->icon(0), s.relay));
		EXPECT_TRUE(same(node->icon(0), s.device));
		EXPECT_TRUE(same(node->child(0)->icon(0), s.relay));
		EXPECT_TRUE(same(node->child(1)->icon(0), s.temp));
		// A rebuild of the rows shows the same.
		app.devices->RefreshDeviceStatus();
		// Fetched again, because the rebuild may have replaced the item that `row` pointed to.
		row = app.views.statusList->topLevelItem(0);
		EXPECT_EQ(row->text(2).toStdString(), s.state);
		EXPECT_TRUE(same(row->icon(0), s.relay));
	}
	ClearViewDevices();
}

// A key is a device part in lowercase hex, optionally followed by ">" and a number. A missing or
// empty number means 0, the device itself. The device part has to match in full: with one more
// digit, as in the last case, it names no device.
TEST(DeviceViews, KeysNameLiveDevicesOnly)
{
	ClearViewDevices();
	DEVICE& d = AddViewDevice("K", "192.0.2.9", {{"a", "relay"}, {"b", "relay"}, {"c", "light"}});
	const std::string key = DeviceCtrlKey(&d, 0);
	EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
	struct CASE {
		std::string key;
		bool found;
		int number;
	};
	const CASE cases[] = {
	    {key, true, 0},   {DeviceCtrlKey(&d, 3), true, 3}, {key + ">", true, 0}, {">3", false, 0}, {"", false, 0},
	    {"zz", false, 0}, {key + "0>1", false, 0},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.key);
		// Checked only when a device is found; for a failed key the test makes no demand on the
		// number.
		int number = -1;
		DEVICE* found = DeviceCtrlFromKey(c.key, &number);
		EXPECT_EQ(found != nullptr, c.found);
		if(found) {
			EXPECT_EQ(found, &d);
			EXPECT_EQ(number, c.number);
		}
	}
	// The device is gone after this, but the key is a plain string and can still be looked up.
	DeviceList.Remove(&d);
	EXPECT_EQ(DeviceCtrlFromKey(key), nullptr) << "a removed device";
	// A device made later never answers to an old key, even at the same address.
	DEVICE& later = AddViewDevice("L", "192.0.2.10", {});
	EXPECT_EQ(DeviceCtrlFromKey(key), nullptr);
	EXPECT_NE(DeviceCtrlKey(&later, 0), key);
	DeviceList.Remove(&later);
}

// A count of zero drops its part, and "and" appears only between two parts. With both zero the
// suffix is empty, otherwise it begins with a space so that it can follow other text directly. The
// plural is fixed, so 1 gives "1 offline devices".
TEST(TrayIcon, TooltipSuffixes)
{
	EXPECT_EQ(TrayTooltipSuffix(0, 0), "");
	EXPECT_EQ(TrayTooltipSuffix(2, 0), " (2 offline devices)");
	EXPECT_EQ(TrayTooltipSuffix(1, 3), " (1 offline devices and 3 alerted devices)");
	EXPECT_EQ(TrayTooltipSuffix(0, 4), " (4 alerted devices)");
}

TEST(ViewMenu, NamedArrangementsAreKeptInTheLayoutFile)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.show();
	// "wide" is saved while the log is showing and "no log" after hiding it, so applying "wide"
	// has to bring the log back.
	app.arrangements->Save("wide");
	app.views.logDock->hide();
	app.arrangements->Save("no log");
	EXPECT_EQ(app.arrangements->Names(), (std::vector<std::string>{"wide", "no log"}));
	EXPECT_TRUE(app.arrangements->Apply("wide"));
	// isHidden() tells whether the dock itself was hidden, whatever the state of its parents.
	EXPECT_FALSE(app.views.logDock->isHidden());
	// An unknown name is refused with false.
	EXPECT_FALSE(app.arrangements->Apply("missing"));

	// They survive the file and the next start, beside the current arrangement.
	app.SaveLayoutOnExit();
	// A second window on the same files. From here on the test uses `again`, so the names can only
	// have come from what was saved.
	APP& again = f.Open();
	EXPECT_EQ(again.arrangements->Names(), (std::vector<std::string>{"wide", "no log"}));
	EXPECT_TRUE(again.arrangements->Delete("wide"));
	EXPECT_EQ(again.arrangements->Names(), (std::vector<std::string>{"no log"}));
}

} // namespace

namespace {

// Builds what a device answers when asked for its resources. In CoAP, code 205 is a 2.05 Content
// response and format 40 is the link format. The payload holds two links separated by a comma,
// which is why a device made from it has two Resources.
COAP_MSG LinkAnswer()
{
	COAP_MSG msg;
	msg.Type = 2; // acknowledgement
	msg.Code = 205;
	msg.Format = 40;
	msg.Payload = "</3311/0/5850>;obs,</3303/0/5700>";
	return msg;
}

// Devices are told apart by address: a known address returns the existing device, a new one
// creates an entry. Creating it also writes a log line, adds a tree node and saves the
// configuration, all within the one call.
TEST(DiscoveredDevices, AutomaticAddingCreatesSavesAndShowsTheDevice)
{
	ClearViewDevices();
	DEVICE& known = AddViewDevice("Known", "192.0.2.50", {});
	APP_FIXTURE f;
	APP& app = f.Open(R"({"Discovery": {"Cfg": {"AutoAddDevices": true}}})");
	ASSERT_TRUE(Discovery.Cfg.AutoAddDevices);

	EXPECT_EQ(DeviceDiscovered("192.0.2.50", 3, LinkAnswer()), &known) << "a managed device is found, not made";
	DEVICE* made = DeviceDiscovered("192.0.2.77", 3, LinkAnswer());
	ASSERT_NE(made, nullptr);
	// One device was there before, so the new one is "Device 2"; in the next test, with none, it
	// is "Device 1".
	EXPECT_EQ(made->Cfg.Name, "Device 2");
	EXPECT_EQ(made->Cfg.IpAdr, "192.0.2.77");
	EXPECT_EQ(made->Cfg.NetIfaceNum, 3);
	EXPECT_EQ(made->Resources.size(), 2u);
	EXPECT_EQ(made->LinkText, LinkAnswer().Payload);
	// The same address gives the same pointer, so a repeated answer doesn't make a third device.
	EXPECT_EQ(DeviceDiscovered("192.0.2.77", 3, LinkAnswer()), made) << "the second answer finds it";
	EXPECT_EQ(f.LogLines().back(), "Report|Discovery auto created new device entry Device 2 [192.0.2.77]");
	EXPECT_EQ(app.views.tree->topLevelItem(0)->childCount(), 2);
	Json saved;
	// The file is read without closing the window, so the entry must have been written by the
	// discovery itself.
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	ASSERT_EQ(saved["Devices"].size(), 2u);
	EXPECT_EQ(saved["Devices"][1]["Cfg"]["IpAdr"], "192.0.2.77");
	ClearViewDevices();
}

TEST(DiscoveredDevices, WithoutAutomaticAddingTheyWaitInTheFoundList)
{
	ClearViewDevices();
	APP_FIXTURE f;
	APP& app = f.Open(R"({"Discovery": {"Cfg": {"AutoAddDevices": false}}})");
	// The device is still created and returned, but it goes into the window's own found list.
	// DeviceList and the tree stay empty.
	DEVICE* found = DeviceDiscovered("192.0.2.78", 1, LinkAnswer());
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(DeviceList.GetCount(), 0);
	EXPECT_EQ(app.discovery->discovered->GetCount(), 1);
	EXPECT_EQ(found->Cfg.Name, "Device 1");
	EXPECT_EQ(app.views.tree->topLevelItem(0)->childCount(), 0);
}

} // namespace

namespace {

TEST(DeviceIds, AnIdNamedByARuleOrLayoutIsNeverGivenAgain)
{
	ClearViewDevices();
	// Device 7 was removed in an earlier run, but a layout still names it.
	APP_FIXTURE f;
	f.Open(R"({"Devices": [{"ID": 2, "Cfg": {"IpAdr": "192.0.2.2"}}],
	           "MapLayouts": {"Maps": [{"Name": "Hall", "Devices": [{"DevCtrlId": {"Device": {"ID": 7}, "Control": {"ID": 1}}}]}]}})");
	ASSERT_EQ(DeviceList.GetCount(), 1);
	// The highest ID among the devices is 2, yet the layout refers to 7, so the next is 8. Giving
	// out 3 and upwards would in time reach 7, and the layout would then point to an unrelated
	// device.
	EXPECT_EQ(DeviceList.Add()->ID, 8);
	ClearViewDevices();
}

} // namespace
