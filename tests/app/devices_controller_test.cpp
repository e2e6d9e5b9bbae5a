// The devices controller on its own: a document, recording services and no main window.
// What its windows change reaches the devices, every save, placement, manual topic,
// prompt and log line goes through the services, and what the main window shows of the
// devices is told through the controller's callbacks.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "app/core/app_document.h"
#include "app/device_pick.h"
#include "app/devices_controller.h"
#include "base/clock.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"
#include "tests/support/next_dialog.h"
#include "tests/support/recording_services.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_device_count_win.h"
#include "ui/devices/with_manage_devices_win.h"

namespace {

struct DEVICES_FIXTURE {
	RECORDING_SERVICES services;
	EVENT_LOG_FILE eventLog;
	SQL_LOG sqlLog;
	APP_DOC doc{eventLog.Period, sqlLog.Cfg};
	DEVICES_CONTROLLER devices{doc, services, nullptr, SystemClock()};
	// The views as the main window would hand them over.
	QTreeWidget tree, statusList;
	int removals = 0; // devices the main window was told of as removed

	DEVICES_FIXTURE()
	{
		devices.tree = &tree;
		devices.statusList = &statusList;
		devices.deviceRemoved = [this] { removals++; };
	}
	// The names of the device nodes under the tree's root.
	std::vector<std::string> NodeNames() const
	{
		std::vector<std::string> names;
		const QTreeWidgetItem* root = tree.topLevelItem(0);
		for(int i = 0; root && i < root->childCount(); i++)
			names.push_back(root->child(i)->text(0).toStdString());
		return names;
	}
	~DEVICES_FIXTURE()
	{
		while(DeviceList.GetCount() > 0)
			DeviceList.Remove(DeviceList.Get(0));
	}
	DEVICE& Add(const std::string& name)
	{
		DEVICE& d = *DeviceList.Add();
		d.Cfg.Name = name;
		return d;
	}
};

TEST(DevicesController, RunsWithoutMainWindowThroughItsServices)
{
	DEVICES_FIXTURE f;
	DEVICE& hall = f.Add("Hall");

	// A device without controls has nothing to pick: said through the services' prompt.
	ClearPromptHistory();
	EXPECT_EQ(f.devices.SelectDeviceCtrl(hall, false), 0);
	ASSERT_EQ(f.services.Prompts.size(), 1u);
	EXPECT_EQ(f.services.Prompts[0].kind, kPromptClose);
	EXPECT_EQ(f.services.Prompts[0].title, "No Ctrls");
	EXPECT_TRUE(PromptHistory().empty()) << "no message box of its own";

	// The chart of a control that stores nothing asks to store it; Yes stores and saves.
	DEVICE_CTRL& temp = hall.AddCtrl();
	temp.Cfg.Name = "Temp";
	temp.Cfg.Node = "/temp";
	f.services.Answers = {QMessageBox::Yes};
	f.devices.DeviceCtrlCharts(hall, 0);
	ASSERT_EQ(f.services.Prompts.size(), 2u);
	EXPECT_EQ(f.services.Prompts[1].kind, kPromptYesNo);
	EXPECT_EQ(f.services.Prompts[1].text, "This control \"" + temp.GetName(hall.Cfg.UseIpso) +
	                                          "\" is not storing monitored data. Do you wish to enable this?");
	EXPECT_TRUE(temp.Cfg.StoreData);
	EXPECT_EQ(f.services.CfgSaves, 1);

	// The counts window: Help reaches the manual, its placement the layout.
	AnswerNextDialog<WithDeviceCountWin>([](WithDeviceCountWin& d) {
		Control<QPushButton>(d, "Help")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	f.devices.DeviceCounts(hall);
	EXPECT_EQ(f.services.Topics, (std::vector<std::string>{"DeviceCounts"}));
	EXPECT_FALSE(f.services.layout[kDevCountWin].empty());
	EXPECT_EQ(f.services.LayoutSaves, 1);
	EXPECT_TRUE(PromptHistory().empty());
}

TEST(DevicesController, ARemovedDeviceLeavesTheTreeAndIsLogged)
{
	DEVICES_FIXTURE f;
	f.Add("Hall");
	const std::string yard = f.Add("Yard").GetName();
	f.doc.cfg.ShowDevIp = false; // the nodes read as the names alone
	f.devices.SetupDeviceTree();
	EXPECT_EQ(f.NodeNames(), (std::vector<std::string>{"Hall", "Yard"}));
	ScriptPromptAnswers({QMessageBox::Yes});
	AnswerNextDialog<WithManageDevicesWin>([](WithManageDevicesWin& w) {
		w.List()->clearSelection();
		w.List()->topLevelItem(1)->setSelected(true);
		Control<QPushButton>(w, "Del")->click();
		w.reject();
	});
	f.devices.ManageDevices();
	ASSERT_EQ(DeviceList.GetCount(), 1);
	EXPECT_EQ(DeviceList.Get(0)->Cfg.Name, "Hall");
	EXPECT_EQ(f.NodeNames(), (std::vector<std::string>{"Hall"}));
	EXPECT_EQ(f.removals, 1);
	EXPECT_EQ(f.services.Lines,
	          (std::vector<std::string>{"IoT application|Report|Manually deleted device entry " + yard}));
	EXPECT_EQ(f.services.CfgSaves, 1);
}

TEST(DevicesController, ATreeOrStatusPickIsTheCurrentNodeOrRow)
{
	DEVICES_FIXTURE f;
	DEVICE& hall = f.Add("Hall");
	hall.AddCtrl().Cfg.Name = "Lamp";
	f.devices.SetupDeviceTree();
	f.devices.RefreshDeviceStatus();
	ASSERT_EQ(f.statusList.topLevelItemCount(), 1);

	// No current row: the status list names nothing; the root names no device.
	f.statusList.setCurrentItem(nullptr);
	f.tree.setCurrentItem(f.tree.topLevelItem(0));
	EXPECT_EQ(ResolvePick(f.devices, PICK_FROM::Status, true).device, nullptr);
	EXPECT_EQ(ResolvePick(f.devices, PICK_FROM::Tree, false).device, nullptr);

	f.tree.setCurrentItem(f.tree.topLevelItem(0)->child(0));
	f.statusList.setCurrentItem(f.statusList.topLevelItem(0));
	const DEVICE_PICK fromTree = ResolvePick(f.devices, PICK_FROM::Tree, false);
	EXPECT_EQ(fromTree.device, &hall);
	EXPECT_EQ(fromTree.ctrl, -1);
	const DEVICE_PICK fromStatus = ResolvePick(f.devices, PICK_FROM::Status, false);
	EXPECT_EQ(fromStatus.device, &hall);
	EXPECT_EQ(fromStatus.ctrl, 0);
}

} // namespace
