// The device settings as the menus and "Manage Devices" open them: which OK is refused,
// what a new device starts with, what Cancel leaves, when the configuration is written, and
// that the device is restarted afterwards; the rows of the manage list follow the edit.
// Every address is a loopback one: a device is started when the dialog closes.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "devices/device.h"
#include "devices/device_list.h"
#include "net/net_adapter.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_device_controls_win.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_manage_devices_win.h"

namespace {

// The address of "Kitchen": an IPv6 text with letters (127.0.0.21 mapped).
const char* const kKitchenIp = "::ffff:7f00:15";

// The text is set in one step, not key by key. When Control finds no such field the step is
// skipped, so no null pointer is used.
void Type(WithDeviceEditWin& d, const char* field, const QString& text)
{
	if(QLineEdit* edit = Control<QLineEdit>(d, field))
		edit->setText(text);
}

void PressEditButton(WithDeviceEditWin& d, const char* button)
{
	if(QPushButton* b = Control<QPushButton>(d, button))
		b->click();
}

// Fixture for the cases below. It drains the event loop once after the base set-up, so that start
// lines counted later come from the devices a test adds itself.
struct EDIT_DEVICE : DEVICE_WINDOWS {
	void SetUp() override
	{
		DEVICE_WINDOWS::SetUp();
		// The start-up step (which starts every device) is over before a test adds any.
		QCoreApplication::processEvents();
	}
	// Counts whole log lines equal to the given text. The log keeps growing through a test, so
	// callers take a count before the step and compare the difference.
	int Count(const std::string& line) const
	{
		const std::vector<std::string> lines = f.LogLines();
		return static_cast<int>(std::count(lines.begin(), lines.end(), line));
	}
	// Devices are the direct children of the tree's first top-level item.
	int TreeDevices() const { return app->views.tree->topLevelItem(0)->childCount(); }
};

} // namespace

TEST_F(EDIT_DEVICE, OkIsRefusedOrStoredAndTheDeviceRestarted)
{
	// Each case starts with "Kitchen" and "Yard" in the list, so 2 devices afterwards means none
	// was created and 3 means one was.
	struct CASE {
		const char* name;
		bool isNew; // else the device "Yard", started before
		std::function<void(WithDeviceEditWin&)> answer;
		std::vector<QString> refused; // titles of the prompts, in order
		int devices;                  // in the list afterwards
		int saves;
		std::string yardName; // "Yard"'s name afterwards
	} cases[] = {
	    {"another device's address in another case is no duplicate",
	     true,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Porch");
		     // Differs from kKitchenIp in letter case only. The case expects it to be stored,
		     // which pins the duplicate check as an exact text comparison.
		     Type(d, "IpAdr", "::FFFF:7F00:15");
		     PressEditButton(d, "ok");
	     },
	     {},
	     3,
	     1,
	     "Yard"},
	    {"another device's exact address is refused, then Cancel creates nothing",
	     true,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Porch");
		     Type(d, "IpAdr", kKitchenIp);
		     PressEditButton(d, "ok");
		     // The refused OK leaves the dialog open, so it still needs Cancel to close. The list
		     // then stays at two devices and nothing is saved.
		     PressEditButton(d, "cancel");
	     },
	     {"Duplicate IP address"},
	     2,
	     0,
	     "Yard"},
	    {"an empty name, then an empty address",
	     true,
	     [](WithDeviceEditWin& d) {
		     // Three presses walk through the checks in order: with both fields empty only the
		     // name is reported, with a name the address is, and the third press is accepted. A
		     // new device therefore opens with both fields empty.
		     PressEditButton(d, "ok");
		     Type(d, "Name", "Porch");
		     PressEditButton(d, "ok");
		     Type(d, "IpAdr", "127.0.0.23");
		     PressEditButton(d, "ok");
	     },
	     {"Empty Name", "Empty IP address"},
	     3,
	     1,
	     "Yard"},
	    {"Cancel of a new device",
	     true,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Porch");
		     Type(d, "IpAdr", "127.0.0.23");
		     PressEditButton(d, "cancel");
	     },
	     {},
	     2,
	     0,
	     "Yard"},
	    {"an existing device keeps its own address",
	     false,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Back yard");
		     PressEditButton(d, "ok");
	     },
	     {},
	     2,
	     1,
	     "Back yard"},
	    {"an existing device may not take another's address",
	     false,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Back yard");
		     Type(d, "IpAdr", kKitchenIp);
		     PressEditButton(d, "ok");
		     // The dialog keeps the typed name after the refusal, so correcting the address is
		     // enough. Only the accepted OK saves, hence one save for two presses.
		     Type(d, "IpAdr", "127.0.0.24");
		     PressEditButton(d, "ok");
	     },
	     {"Duplicate IP address"},
	     2,
	     1,
	     "Back yard"},
	    {"Cancel of an existing device changes and saves nothing",
	     false,
	     [](WithDeviceEditWin& d) {
		     Type(d, "Name", "Never");
		     PressEditButton(d, "cancel");
	     },
	     {},
	     2,
	     0,
	     "Yard"},
	    {"OK without a change saves nothing",
	     false,
	     [](WithDeviceEditWin& d) { PressEditButton(d, "ok"); },
	     {},
	     2,
	     0,
	     "Yard"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// The list, the prompt history and the tree are reset for each case, because the counts of
		// devices, prompts and tree entries below are absolute.
		ClearDeviceList();
		ClearPromptHistory();
		app->devices->SetupDeviceTree();
		// Both references are read again after the dialog may have added a third device, so the
		// test relies on the list keeping its devices in place.
		DEVICE& kitchen = *DeviceList.Add();
		kitchen.Cfg.Name = "Kitchen";
		kitchen.Cfg.IpAdr = kKitchenIp;
		DEVICE& yard = *DeviceList.Add();
		yard.Cfg.Name = "Yard";
		yard.Cfg.IpAdr = "127.0.0.22";
		// Only Yard is started. Kitchen stays stopped, so a restart that reached beyond the edited
		// device would show in its Started flag.
		yard.Start();
		for(DEVICE* d : {&kitchen, &yard})
			app->devices->AddDeviceNode(*d);
		// The baselines are taken after Yard's own start, which would otherwise count as the
		// restart.
		const int saves = app->store.cfgSaves;
		const int stops = Count("Report|Stopping");
		const int starts = Count("Report|Starting device communication");

		// Two answers cover the longest case, the one with an empty name and then an empty
		// address.
		ScriptPromptAnswers({QMessageBox::Close, QMessageBox::Close});
		// The answer is set up before EditDevice, which returns only once the dialog has closed;
		// the checks below can therefore follow directly.
		AnswerNextDialog<WithDeviceEditWin>(c.answer);
		app->devices->EditDevice(c.isNew ? nullptr : &yard, nullptr, 0);

		std::vector<QString> refused;
		for(const PROMPT_RECORD& p : PromptHistory()) {
			EXPECT_EQ(p.kind, kPromptClose);
			refused.push_back(p.title);
		}
		EXPECT_EQ(refused, c.refused);
		// Stops the test on a wrong count, since the third device is fetched by index further
		// down.
		ASSERT_EQ(DeviceList.GetCount(), c.devices);
		EXPECT_EQ(TreeDevices(), c.devices);
		EXPECT_EQ(app->store.cfgSaves, saves + c.saves);
		EXPECT_EQ(yard.Cfg.Name, c.yardName);
		EXPECT_EQ(kitchen.Cfg.IpAdr, kKitchenIp);
		EXPECT_FALSE(kitchen.Started) << "only the edited device is restarted";
		const bool created = c.isNew && c.devices == 3;
		// The edited device, or the one the dialog created, was started when it closed; an
		// existing one was stopped first.
		EXPECT_EQ(Count("Report|Stopping"), stops + (c.isNew ? 0 : 1));
		// Editing Yard gives one stop and one start even after Cancel or an unchanged OK. A new
		// device that was stored gives no stop and one start, and a cancelled one gives neither.
		EXPECT_EQ(Count("Report|Starting device communication"), starts + (c.isNew && !created ? 0 : 1));
		EXPECT_TRUE(yard.Started);
		if(created) {
			const DEVICE& made = *DeviceList.Get(2);
			EXPECT_EQ(made.Cfg.Name, "Porch");
			EXPECT_TRUE(made.Started);
		}
	}
}

TEST_F(EDIT_DEVICE, NewDeviceStartsFromTheDefaultsAndGetsItsRowAndTreeEntry)
{
	DEVICE& first = *DeviceList.Add();
	first.Cfg.Name = "First";
	first.Cfg.IpAdr = "127.0.0.25";
	app->devices->AddDeviceNode(first);
	std::vector<std::string> rows;
	ScriptPromptAnswers({});
	// The dialogs are nested: the answer for the edit dialog must be in place before New is
	// clicked, because the click runs that dialog to its end. The rows read afterwards then
	// already include the new device.
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& m) {
		AnswerNextDialog<WithDeviceEditWin>([](WithDeviceEditWin& d) {
			Type(d, "Name", "Porch");
			Type(d, "IpAdr", "127.0.0.26");
			PressEditButton(d, "ok");
		});
		Control<QPushButton>(m, "New")->click();
		for(int r = 0; r < m.RowCount(); r++)
			rows.push_back((m.Cell(r, 0) + "|" + m.Cell(r, 1) + "|" + m.Cell(r, 2) + "|" + m.Cell(r, 3)).toStdString());
		// Closing the list with reject does not take back the edit, which was stored by its own
		// OK.
		m.reject();
	});
	const int saves = app->store.cfgSaves;
	app->devices->ManageDevices();
	EXPECT_EQ(rows, (std::vector<std::string>{"First|127.0.0.25|0|", "Porch|127.0.0.26|0|"}));
	ASSERT_EQ(DeviceList.GetCount(), 2);
	const DEVICE& d = *DeviceList.Get(1);
	// A default-constructed configuration supplies the expected key, so the test does not have to
	// spell it out.
	const DEVICE_CFG defaults;
	EXPECT_EQ(d.Cfg.LoggingLevel, 2);
	EXPECT_EQ(d.Cfg.PollingPeriod, 120);
	EXPECT_EQ(d.Cfg.RespTimeout, 5);
	EXPECT_EQ(d.Cfg.RetryCnt, 3);
	EXPECT_FALSE(d.Cfg.Tls);
	EXPECT_TRUE(d.Cfg.UseIpso);
	EXPECT_EQ(d.Cfg.NetIfaceNum, 0);
	EXPECT_EQ(d.Cfg.Description, "");
	EXPECT_EQ(d.Cfg.PskKey, defaults.PskKey);
	EXPECT_GT(d.ID, first.ID);
	EXPECT_TRUE(d.Started);
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
	QTreeWidgetItem* root = app->views.tree->topLevelItem(0);
	ASSERT_EQ(root->childCount(), 2);
	EXPECT_TRUE(root->child(1)->text(0).startsWith("Porch"));
}

// The adapters come from the machine; the device stores the chosen one's Number, and the
// list's "#" cell shows it.
TEST_F(EDIT_DEVICE, ChangingTheAdapterUpdatesOnlyTheNumberCellAndTheKeepAliveFollowsThePeriod)
{
	// Replaces the machine's adapters with a fixed pair. Number 4 matches no position in the list
	// or the combo box, so storing an index in its place would be noticed.
	app->devices->netAdapters = [](std::vector<NET_ADAPTER>& list) {
		NET_ADAPTER lo, eth;
		lo.Number = 1;
		lo.AdapterName = "lo";
		lo.Addresses = {{"127.0.0.1"}};
		eth.Number = 4;
		eth.AdapterName = "eth0";
		eth.Addresses = {{"fe80::5"}};
		list = {lo, eth};
		return 2;
	};
	DEVICE& d = *DeviceList.Add();
	d.Cfg.Name = "Ceiling";
	d.Cfg.IpAdr = "::1";
	d.Cfg.Description = "fan";
	// Differs from the default of 120, so a dialog that reset the period while storing the adapter
	// would be caught.
	d.Cfg.PollingPeriod = 100;
	QStringList adapters;
	QString before, after;
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& m) {
		// Makes the row current first, so that Edit has a device to open.
		m.List()->setCurrentItem(m.List()->topLevelItem(0));
		before = m.Cell(0, 0) + "|" + m.Cell(0, 1) + "|" + m.Cell(0, 2) + "|" + m.Cell(0, 3);
		AnswerNextDialog<WithDeviceEditWin>([&](WithDeviceEditWin& w) {
			QComboBox* netIf = Control<QComboBox>(w, "NetIf");
			for(int i = 0; i < netIf->count(); i++)
				adapters << netIf->itemText(i);
			EXPECT_TRUE(netIf->isEnabled());
			// Entry 0 is "Any" and the loopback adapter is left out, so entry 1 is eth0 and 4 is
			// stored. Storing the index 1 would name lo instead.
			netIf->setCurrentIndex(1);
			PressEditButton(w, "ok");
		});
		Control<QPushButton>(m, "Edit")->click();
		after = m.Cell(0, 0) + "|" + m.Cell(0, 1) + "|" + m.Cell(0, 2) + "|" + m.Cell(0, 3);
		m.reject();
	});
	const int saves = app->store.cfgSaves;
	app->devices->ManageDevices();
	EXPECT_EQ(adapters, (QStringList{"Any", "eth0"})) << "no loopback adapter";
	EXPECT_EQ(before, "Ceiling|::1|0|fan");
	EXPECT_EQ(after, "Ceiling|::1|4|fan");
	EXPECT_EQ(d.Cfg.NetIfaceNum, 4) << "the adapter's Number, not its position";
	EXPECT_EQ(d.Cfg.PollingPeriod, 100) << "the untouched period stays";
	EXPECT_EQ(app->store.cfgSaves, saves + 1);

	AnswerNextDialog<WithDeviceEditWin>([](WithDeviceEditWin& w) {
		QComboBox* period = Control<QComboBox>(w, "PollingPeriod");
		// The entry is looked up by its text, so the test does not depend on its position. Four
		// hours are 4 * 3600 = 14400 seconds, the value expected below.
		period->setCurrentIndex(period->findText("4 hour"));
		PressEditButton(w, "ok");
	});
	app->devices->EditDevice(&d, nullptr, 0);
	EXPECT_EQ(d.Cfg.PollingPeriod, 14400);
	// The countdown is checked besides the stored period, because the configuration alone would
	// not show that the running device took the new value.
	EXPECT_EQ(d.KeepAliveCountdown, 14400) << "restarted with the new period";
}

// Controls.. opens the device's control list, for a device that announced resources only.
TEST_F(EDIT_DEVICE, ControlsOpensTheControlListOfADeviceWithResources)
{
	for(bool resources : {false, true}) {
		SCOPED_TRACE(resources ? "resources" : "none");
		DEVICE& d = *DeviceList.Add();
		d.Cfg.Name = "Bare";
		d.Cfg.IpAdr = "127.0.0.27";
		if(resources)
			d.Resources.resize(1);
		bool shown = false, listed = false;
		AnswerNextDialog<WithDeviceEditWin>([&](WithDeviceEditWin& w) {
			shown = Control<QPushButton>(w, "Ctrls")->isVisible();
			// The list's answer is set up only when the button is visible; otherwise no list opens
			// and the answer would be left waiting for a later dialog.
			if(shown)
				AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& c) {
					listed = true;
					c.reject();
				});
			// Pressed even while hidden, since click() also works on an invisible button. Without
			// resources the press must still open nothing.
			PressEditButton(w, "Ctrls");
			// Without resources Query.. does nothing: no window comes up.
			if(!resources)
				PressEditButton(w, "Query");
			PressEditButton(w, "cancel");
		});
		app->devices->EditDevice(&d, nullptr, 0);
		EXPECT_EQ(shown, resources);
		EXPECT_EQ(listed, resources);
		// Empties the list, so the second pass does not add its device beside the first one with
		// the same address.
		ClearDeviceList();
	}
}
