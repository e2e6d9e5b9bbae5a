// The counts window as the menus open it: Clear empties the device's counters, which count
// on from zero; the layout file keeps the window, the configuration is not saved.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/app.h"
#include "app/devices_controller.h"
#include "app/core/window_layout.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_device_count_win.h"

namespace {

// Opens the counts window of `device`, returns its three counts as shown and presses
// `button` ("Clear" or "cancel").
std::vector<QString> CountsShown(APP& app, DEVICE& device, const char* button)
{
	std::vector<QString> shown;
	AnswerNextDialog<WithDeviceCountWin>([&](WithDeviceCountWin& d) {
		QTreeWidget* list = Control<QTreeWidget>(d, "Counts");
		for(int r = 0; list && r < list->topLevelItemCount(); r++)
			shown.push_back(list->topLevelItem(r)->text(1));
		if(QPushButton* b = Control<QPushButton>(d, button))
			b->click();
	});
	app.devices->DeviceCounts(device);
	return shown;
}

} // namespace

TEST(DeviceCounts, ClearEmptiesTheCountersWhichCountOnFromZero)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	DEVICE& device = *DeviceList.Add();
	device.Cfg.Name = "Hall";
	device.SentCnt = 7;
	device.RecvCnt = 0; // a device that never answered
	device.ResentCnt = 2;
	const bool cfgBefore = std::filesystem::exists(f.CfgPath());

	EXPECT_EQ(CountsShown(app, device, "cancel"), (std::vector<QString>{"7", "0", "2"}));
	EXPECT_EQ(device.SentCnt, 7) << "Close leaves the counters";
	EXPECT_EQ(CountsShown(app, device, "Clear"), (std::vector<QString>{"7", "0", "2"}));
	EXPECT_EQ(CountsShown(app, device, "cancel"), (std::vector<QString>{"0", "0", "0"}));
	device.SentCnt++;
	EXPECT_EQ(CountsShown(app, device, "cancel"), (std::vector<QString>{"1", "0", "0"}));

	EXPECT_FALSE(app.layout[kDevCountWin].empty());
	EXPECT_FALSE(app.layout[kDevCountColWidths].empty());
	EXPECT_TRUE(std::filesystem::exists(f.dir.File(APP_FIXTURE::ExeTitle() + ".lay")));
	EXPECT_EQ(std::filesystem::exists(f.CfgPath()), cfgBefore) << "the counters are not configuration";
	DeviceList.Remove(&device);
}
