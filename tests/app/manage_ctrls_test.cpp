// "Manage Device Controls" as the menus open it: its rows follow the device, removals are
// asked from the bottom up and keep the rows, the tree and the device's engine in step,
// and the layout file is written only when the window or its columns changed.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/core/window_layout.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_control_device_win.h"
#include "ui/devices/with_device_controls_win.h"
#include "ui/devices/with_list_win.h"

namespace {

constexpr int kCtrlRelay = 4;

DEVICE_CTRL& AddCtrl(DEVICE& device, const std::string& name, const std::string& node)
{
	DEVICE_CTRL& c = device.AddCtrl();
	c.Cfg.Name = name;
	c.Cfg.Node = node;
	c.Cfg.Discription = name + " description";
	c.Cfg.Type = kCtrlRelay;
	c.StatusCountdown = 1000; // no status polls of its own during a test
	return c;
}

std::vector<std::string> Names(const DEVICE& device)
{
	std::vector<std::string> names;
	for(const DEVICE_CTRL& c : device.Ctrls)
		names.push_back(c.Cfg.Name);
	return names;
}

std::vector<std::string> CtrlRowNames(const WithDeviceControlsWin& w)
{
	std::vector<std::string> names;
	for(int r = 0; r < w.RowCount(); r++)
		names.push_back(w.List()->topLevelItem(r)->text(0).toStdString());
	return names;
}

// Selects `rows` in the open dialog and presses Remove...
void RemoveCtrlRows(WithDeviceControlsWin& w, std::initializer_list<int> rows)
{
	w.List()->clearSelection();
	for(int r : rows)
		w.List()->topLevelItem(r)->setSelected(true);
	if(QPushButton* remove = Control<QPushButton>(w, "Del"))
		remove->click();
}

struct MANAGE : DEVICE_WINDOWS {};

} // namespace

TEST_F(MANAGE, RemovalAsksFromTheBottomUpAndKeepsRowsDeviceAndTreeInStep)
{
	struct CASE {
		const char* name;
		size_t resources;   // resources the device announced
		std::string enable; // Edit Del All New after the removal
	} cases[] = {
	    {"as many resources as controls left: no New", 2, "+++-"},
	    {"more resources than controls left: New", 3, "++++"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE& d = *DeviceList.Add();
		d.Cfg.Name = "Yard";
		d.Cfg.UseIpso = true;
		AddCtrl(d, "Alpha", "/3311/0");
		AddCtrl(d, "Beta", "/b");
		AddCtrl(d, "Gamma", "/g");
		d.Resources.resize(c.resources);
		app->devices->AddDeviceNode(d);
		const int savesBefore = app->store.cfgSaves;
		const std::string alphaPath = d.GetCtrlPath(0);
		EXPECT_NE(alphaPath, "/3311/0");

		std::vector<std::string> rowsBefore, rowsAfter, enabled;
		ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
		AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& w) {
			for(int r = 0; r < w.RowCount(); r++)
				rowsBefore.push_back(
				    (w.List()->topLevelItem(r)->text(0) + "|" + w.List()->topLevelItem(r)->text(1)).toStdString());
			RemoveCtrlRows(w, {0, 2});
			rowsAfter = CtrlRowNames(w);
			std::string e;
			for(const char* name : {"Edit", "Del", "All", "New"})
				if(QPushButton* b = Control<QPushButton>(w, name))
					e += b->isEnabled() ? "+" : "-";
			enabled.push_back(e);
			w.reject();
		});
		app->devices->ManageDeviceCtrls(d);

		// The node as shown, IPSO ids by name.
		ASSERT_EQ(rowsBefore.size(), 3u);
		EXPECT_EQ(rowsBefore[0], "Alpha|" + alphaPath);
		ASSERT_EQ(PromptHistory().size(), 2u);
		EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
		EXPECT_EQ(PromptHistory()[0].text.toStdString(),
		          "Are you sure you want to remove this device control \"Gamma\" with node \"/g\" from the device");
		EXPECT_NE(PromptHistory()[1].text.indexOf("\"Alpha\""), -1);
		// Gamma was kept (No), Alpha removed (Yes): the rows still match the controls.
		EXPECT_EQ(Names(d), (std::vector<std::string>{"Beta", "Gamma"}));
		EXPECT_EQ(rowsAfter, Names(d));
		EXPECT_EQ(enabled, std::vector<std::string>{c.enable});
		EXPECT_EQ(app->store.cfgSaves, savesBefore + 1) << "one save for the one removal";
		QTreeWidgetItem* node = app->views.tree->topLevelItem(0)->child(0);
		ASSERT_EQ(node->childCount(), 2) << "the tree shows the controls left";
		EXPECT_EQ(node->child(0)->text(0), "Beta");
		app->devices->RemoveDeviceNode(d);
		ClearDeviceList();
		ClearPromptHistory();
	}
}

TEST_F(MANAGE, OpensByTheControlsAndWritesTheLayoutOnlyWhenItChanged)
{
	DEVICE& bare = *DeviceList.Add();
	DEVICE& one = *DeviceList.Add();
	AddCtrl(one, "Only", "/only");
	struct CASE {
		const char* name;
		DEVICE* device;
		std::string enabled; // Edit Del All New at opening
	} cases[] = {
	    {"no controls", &bare, "---+"},
	    {"one control", &one, "++++"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		std::string enabled;
		AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& w) {
			for(const char* name : {"Edit", "Del", "All", "New"})
				if(QPushButton* b = Control<QPushButton>(w, name))
					enabled += b->isEnabled() ? "+" : "-";
			w.reject();
		});
		app->devices->ManageDeviceCtrls(*c.device);
		EXPECT_EQ(enabled, c.enabled);
	}
	EXPECT_FALSE(app->layout[kDeviceControlsWin].empty());
	EXPECT_FALSE(app->layout[kDeviceControlsColWidths].empty());

	// Removing the only control leaves nothing to select or edit.
	std::string enabled;
	ScriptPromptAnswers({QMessageBox::Yes});
	AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& w) {
		RemoveCtrlRows(w, {0});
		for(const char* name : {"Edit", "Del", "All"})
			if(QPushButton* b = Control<QPushButton>(w, name))
				enabled += b->isEnabled() ? "+" : "-";
		w.reject();
	});
	app->devices->ManageDeviceCtrls(one);
	EXPECT_TRUE(one.Ctrls.empty());
	EXPECT_EQ(enabled, "---");

	// Reopened where it was left, closing it writes nothing.
	const int saves = app->store.layoutSaves;
	AnswerNextDialog<WithDeviceControlsWin>([](WithDeviceControlsWin& w) {
		if(QPushButton* all = Control<QPushButton>(w, "All"))
			all->click();
		w.reject();
	});
	app->devices->ManageDeviceCtrls(bare);
	EXPECT_EQ(app->store.layoutSaves, saves);
}

TEST_F(MANAGE, EveryPickListWritesTheLayoutOnlyWhenItChanged)
{
	DEVICE& d = *DeviceList.Add();
	AddCtrl(d, "Fan", "/fan");
	AddCtrl(d, "Lamp", "/lamp");
	DeviceList.Add();
	struct CASE {
		const char* name;
		std::function<void()> open;
		int placement, widths;
	} cases[] = {
	    {"device list", [&] { app->devices->SelectDevice(); }, kDeviceListWin, kDeviceListColWidths},
	    {"control list", [&] { app->devices->SelectDeviceCtrl(d, false); }, kPickDeviceControlWin,
	     kPickDeviceControlColWidths},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		for(int round = 0; round < 2; round++) {
			const int saves = app->store.layoutSaves;
			AnswerNextDialog<WithListWin>([](WithListWin& w) { w.reject(); });
			c.open();
			// The first closing fills the empty slots; the second finds them as they are.
			EXPECT_EQ(app->store.layoutSaves, saves + (round == 0 ? 1 : 0)) << "round " << round;
		}
		EXPECT_FALSE(app->layout[c.placement].empty());
		EXPECT_FALSE(app->layout[c.widths].empty());
	}
}

// A control removed in the dialog takes its pending restore and its queued request with
// it: the control that moves into its place never receives them.
TEST_F(MANAGE, RemovedControlsRestoreAndQueuedRequestNeverReachTheNextControl)
{
	FAKE_CLOCK clock;
	RESPONDER peer;
	DEVICE d(clock);
	AimAt(d, peer);
	d.Cfg.PollingPeriod = 1000;
	AddCtrl(d, "A", "/a");
	AddCtrl(d, "B", "/b");
	d.Start();
	COAP_MSG req;
	ASSERT_TRUE(peer.Next(req)) << "the resource request";
	peer.Reply(AnswerTo(req, 205, "", 40));
	for(int i = 0; i < 8; i++)
		d.Poll();

	d.SendCommand("on", 0, kCmdManual, 5, 0); // goes out now, with a restore due in 5 s
	d.QueryStatus(0);                         // waits behind it
	const int idA = d.Ctrls[0].ID;
	ASSERT_TRUE(d.HasRestore(idA));
	ASSERT_EQ(d.Queue.size(), 1u);

	ScriptPromptAnswers({QMessageBox::Yes});
	AnswerNextDialog<WithDeviceControlsWin>([](WithDeviceControlsWin& w) {
		RemoveCtrlRows(w, {0});
		w.reject();
	});
	app->devices->ManageDeviceCtrls(d);
	ASSERT_EQ(Names(d), std::vector<std::string>{"B"});
	EXPECT_FALSE(d.HasRestore(idA));
	EXPECT_FALSE(d.HasRestore(d.Ctrls[0].ID));

	// The device answers whatever comes; time runs past the restore.
	std::vector<COAP_MSG> seen;
	for(int t = 0; t < 8; t++) {
		COAP_MSG m;
		while(peer.Next(m)) {
			seen.push_back(m);
			peer.Reply(AnswerTo(m, m.Code == kCoapPut ? 204 : 205, "on"));
		}
		for(int i = 0; i < 8; i++)
			d.Poll();
		clock.Advance(1);
		d.Tick();
	}
	ASSERT_FALSE(seen.empty()) << "the command's answer let the queued request go";
	for(const COAP_MSG& m : seen) {
		EXPECT_NE(m.UriPath, "/b") << "B received a " << (m.Code == kCoapPut ? "command " : "request ") << m.Payload;
		EXPECT_FALSE(m.Code == kCoapPut && m.Payload == "off") << "the restore went out";
	}
	EXPECT_EQ(d.Ctrls[0].State, -1) << "no answer was taken for B";
	EXPECT_EQ(d.Ctrls[0].ValueText, "");
}

// New.. and Edit.. go through the control settings dialog, and the list follows: a new
// control gets a row at the end, an edited one its row under the cursor; Cancel leaves
// both alone.
TEST_F(MANAGE, NewAndEditKeepTheRowsInStepWithTheDevice)
{
	DEVICE& d = *DeviceList.Add();
	d.Cfg.Name = "Yard";
	AddCtrl(d, "Alpha", "/alpha");
	d.Resources.resize(3); // room for one more control: New stays enabled
	d.Resources[0].Path = "/alpha";
	d.Resources[1].Path = "/lamp";
	d.Resources[2].Path = "/fan";
	std::vector<std::string> afterNew, afterEdit, afterCancel;
	AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& w) {
		AnswerNextDialog<WithControlDeviceWin>([](WithControlDeviceWin& c) {
			c.SetNodeText("/lamp");
			Control<QLineEdit>(c, "Name")->setText("Lamp");
			Control<QPushButton>(c, "ok")->click();
		});
		Control<QPushButton>(w, "New")->click();
		afterNew = CtrlRowNames(w);
		EXPECT_TRUE(Control<QPushButton>(w, "New")->isEnabled()) << "two controls, three resources";

		w.List()->setCurrentItem(w.List()->topLevelItem(0));
		AnswerNextDialog<WithControlDeviceWin>([](WithControlDeviceWin& c) {
			Control<QLineEdit>(c, "Name")->setText("Porch");
			Control<QPushButton>(c, "ok")->click();
		});
		Control<QPushButton>(w, "Edit")->click();
		afterEdit = CtrlRowNames(w);

		AnswerNextDialog<WithControlDeviceWin>([](WithControlDeviceWin& c) {
			Control<QLineEdit>(c, "Name")->setText("Never");
			Control<QPushButton>(c, "cancel")->click();
		});
		Control<QPushButton>(w, "New")->click();
		afterCancel = CtrlRowNames(w);
		w.reject();
	});
	const int saves = app->store.cfgSaves;
	app->devices->ManageDeviceCtrls(d);
	EXPECT_EQ(afterNew, (std::vector<std::string>{"Alpha", "Lamp"}));
	EXPECT_EQ(afterEdit, (std::vector<std::string>{"Porch", "Lamp"}));
	EXPECT_EQ(afterCancel, afterEdit);
	EXPECT_EQ(Names(d), afterEdit);
	ASSERT_EQ(d.Ctrls.size(), 2u);
	EXPECT_EQ(d.Ctrls[1].Cfg.Node, "/lamp");
	EXPECT_EQ(app->store.cfgSaves, saves + 2) << "one write per accepted change";
}
