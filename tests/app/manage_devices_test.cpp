// "Manage Devices" as the menus open it: removals are asked from the bottom up, remove the
// device with its tree entry, log and save once, keep the rows aligned with the device
// list, and leave nothing that could still send for the removed device; the buttons act on
// the device at the cursor and the layout is written only when it changed.

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/core/window_layout.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_manage_devices_win.h"

namespace {

std::vector<std::string> DeviceNames()
{
	std::vector<std::string> names;
	for(int i = 0; i < DeviceList.GetCount(); i++)
		names.push_back(DeviceList.Get(i)->Cfg.Name);
	return names;
}

std::vector<std::string> RowNames(const WithManageDevicesWin& w)
{
	std::vector<std::string> names;
	for(int r = 0; r < w.RowCount(); r++)
		names.push_back(w.Cell(r, 0).toStdString());
	return names;
}

void RemoveRows(WithManageDevicesWin& w, std::initializer_list<int> rows)
{
	w.List()->clearSelection();
	for(int r : rows)
		w.List()->topLevelItem(r)->setSelected(true);
	if(QPushButton* remove = Control<QPushButton>(w, "Del"))
		remove->click();
}

struct MANAGE_DEVICES : DEVICE_WINDOWS {
	void SetUp() override
	{
		DEVICE_WINDOWS::SetUp();
		QCoreApplication::processEvents(); // the start-up step is over
	}
	DEVICE& Add(const std::string& name, const std::string& ip)
	{
		DEVICE& d = *DeviceList.Add();
		d.Cfg.Name = name;
		d.Cfg.IpAdr = ip;
		app->devices->AddDeviceNode(d);
		return d;
	}
	int Deleted() const
	{
		const std::vector<std::string> lines = f.LogLines();
		return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
			return l.rfind("Report|Manually deleted device entry ", 0) == 0;
		}));
	}
};

} // namespace

TEST_F(MANAGE_DEVICES, RemovalAsksFromTheBottomUpAndRemovesOnlyTheConfirmedDevice)
{
	for(const auto& [name, ip] : {std::pair{"Zero", "127.0.0.40"},
	                              {"One <b>1</b>", "127.0.0.41"},
	                              {"Two", "127.0.0.42"},
	                              {"Three", "127.0.0.43"}})
		Add(name, ip);
	const int saves = app->store.cfgSaves;
	std::vector<std::string> rowsAfter;
	std::string enabled;
	ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& w) {
		RemoveRows(w, {1, 3});
		rowsAfter = RowNames(w);
		for(const char* b : {"Edit", "View", "Del", "All"})
			enabled += Control<QPushButton>(w, b)->isEnabled() ? "+" : "-";
		w.reject();
	});
	app->devices->ManageDevices();

	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
	EXPECT_EQ(PromptHistory()[0].text.toStdString(),
	          "Are you sure you want to remove this device \"Three\" with IP address \"127.0.0.43\"");
	EXPECT_EQ(PromptHistory()[1].text.toStdString(),
	          "Are you sure you want to remove this device \"One <b>1</b>\" with IP address \"127.0.0.41\"");
	EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Zero", "Two", "Three"}));
	EXPECT_EQ(rowsAfter, DeviceNames()) << "row i is still device i";
	EXPECT_EQ(enabled, "++++") << "the row answered No stays selected";
	EXPECT_EQ(Deleted(), 1);
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
	QTreeWidgetItem* root = app->views.tree->topLevelItem(0);
	ASSERT_EQ(root->childCount(), 3);
	EXPECT_TRUE(root->child(1)->text(0).startsWith("Two"));

	// Every removal answered No: nothing is removed, logged or saved.
	ScriptPromptAnswers({QMessageBox::No, QMessageBox::No});
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& w) {
		RemoveRows(w, {0, 2});
		w.reject();
	});
	app->devices->ManageDevices();
	EXPECT_EQ(DeviceNames().size(), 3u);
	EXPECT_EQ(Deleted(), 1);
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
}

// A removed device is stopped and gone: what it had under way, its keep-alive and a rule's
// command by its ID never reach it, while the device that moved into its row still works.
TEST_F(MANAGE_DEVICES, NothingIsSentToARemovedDevice)
{
	RESPONDER gone("127.0.0.44"), kept("127.0.0.45");
	DEVICE& a = Add("Gone", "127.0.0.44");
	DEVICE& b = Add("Kept", "127.0.0.45");
	for(auto [d, peer] : {std::pair{&a, &gone}, {&b, &kept}}) {
		d->PortOverride = peer->Port();
		d->Cfg.RespTimeout = 1;
		DEVICE_CTRL& c = d->AddCtrl();
		c.Cfg.Name = "lamp";
		c.Cfg.Node = "/lamp";
		c.Cfg.Type = 4;
		c.StatusCountdown = 1000;
		d->Start();
	}
	const int goneId = a.ID, goneCtrl = a.Ctrls[0].ID;
	const DEV_CTRL_ID keptCtrl{b.ID, 1, b.Ctrls[0].ID, 0};
	// Under way when it is removed: a command with a restore due, a keep-alive due next.
	a.SendCommand("on", 0, kCmdManual, 2, 0);
	a.KeepAliveCountdown = 1;

	std::vector<COAP_MSG> beforeRemoval;
	ScriptPromptAnswers({QMessageBox::Yes});
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& w) {
		beforeRemoval = gone.Drain();
		RemoveRows(w, {0});
		w.reject();
	});
	app->devices->ManageDevices();
	EXPECT_FALSE(beforeRemoval.empty()) << "the device was talking before";
	ASSERT_EQ(DeviceNames(), std::vector<std::string>{"Kept"});

	DEV_CTRL_ID rule{goneId, 0, goneCtrl, 0};
	EXPECT_FALSE(DeviceList.Command("off", rule, kCmdRule, 0)) << "a rule's command finds no device";
	DEV_CTRL_ID moved = keptCtrl;
	EXPECT_TRUE(DeviceList.Command("on", moved, kCmdRule, 0));
	kept.Drain();
	// The main window's timers run past the restore and the keep-alive.
	QtWaitUntil([] { return false; }, std::chrono::milliseconds(3200), std::chrono::milliseconds(20));
	const std::vector<COAP_MSG> after = gone.Drain();
	EXPECT_TRUE(after.empty()) << after.size() << " datagrams, the first to " << after[0].UriPath;
}

TEST_F(MANAGE_DEVICES, ButtonsActOnTheCursorDeviceAndTheLayoutIsWrittenOnlyWhenChanged)
{
	std::string enabledEmpty;
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& w) {
		for(const char* b : {"Edit", "View", "Del", "All", "New", "Add"})
			enabledEmpty += Control<QPushButton>(w, b)->isEnabled() ? "+" : "-";
		w.reject();
	});
	app->devices->ManageDevices();
	EXPECT_EQ(enabledEmpty, "----++") << "no devices: only New and Add act";
	EXPECT_FALSE(app->layout[kManageDevicesWin].empty());
	EXPECT_FALSE(app->layout[kManageDevicesColWidths].empty());

	Add("Zero", "127.0.0.46");
	DEVICE& one = Add("One", "127.0.0.47");
	std::string edited;
	const int layoutSaves = app->store.layoutSaves;
	AnswerNextDialog<WithManageDevicesWin>([&](WithManageDevicesWin& w) {
		w.List()->setCurrentItem(w.List()->topLevelItem(1));
		AnswerNextDialog<WithDeviceEditWin>([&](WithDeviceEditWin& d) {
			edited = d.Result().Name;
			Control<QPushButton>(d, "cancel")->click();
		});
		emit w.List()->itemDoubleClicked(w.List()->topLevelItem(1), 0);
		w.reject();
	});
	app->devices->ManageDevices();
	EXPECT_EQ(edited, "One");
	EXPECT_TRUE(one.Started) << "restarted after the edit";
	EXPECT_EQ(app->store.layoutSaves, layoutSaves) << "reopened where it was left";
}
