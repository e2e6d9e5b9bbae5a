// Commanding real devices by hand: libcoap's coap-server-notls on loopback addresses stands
// in for the devices, driven by the main window's own timers and socket notifier.

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <chrono>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/peer_device.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/devices/with_actuate_group_win.h"

namespace {

// A device in the global list aimed at `peer`, with one control per (node, group).
DEVICE* AddDevice(const COAP_PEER& peer, std::initializer_list<std::pair<const char*, const char*>> ctrls)
{
	DEVICE* dev = AddPeerDevice(peer, "Device at " + peer.Address(), 2);
	for(const auto& [node, group] : ctrls)
		AddPeerRelay(*dev, node, node, group);
	return dev;
}

bool Idle(const DEVICE& dev)
{
	return dev.InFlightId == -1 && dev.Queue.empty();
}

// Asks the device for the control's value until it reads `expected`.
bool Reads(DEVICE& dev, int ctrl, const std::string& expected, double seconds)
{
	return QtWaitSeconds(
	    [&] {
		    if(dev.Ctrls[static_cast<size_t>(ctrl)].ValueText == expected)
			    return true;
		    if(Idle(dev))
			    dev.QueryStatus(ctrl);
		    return false;
	    },
	    seconds);
}

struct DEVICES_ADDED {
	std::vector<DEVICE*> devices;
	~DEVICES_ADDED()
	{
		for(DEVICE* device : devices)
			DeviceList.Remove(device);
	}
};

TEST(ActuateInterop, OnForTwoSecondsReachesTheDeviceAndIsRestored)
{
	COAP_PEER peer("127.0.0.2");
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "off"));
	DEVICES_ADDED added;
	DEVICE* dev = added.devices.emplace_back(AddDevice(peer, {{"lamp", ""}}));

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return dev->Started && !dev->Resources.empty() && Idle(*dev); }, 10))
	    << "the start-up step ran and the device answered";

	// The value is asked for before the dialog opens (unless the device reports it by
	// itself), so the dialog proposes what reverses the device's real state.
	QString proposed;
	AnswerNextDialog<WithActuateControlWin>([&](WithActuateControlWin& d) {
		proposed = d.Command();
		QComboBox* duration = Control<QComboBox>(d, "Duration");
		duration->setCurrentIndex(duration->findText("2 second"));
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrl(*dev, 0);
	EXPECT_EQ(proposed, "on");
	EXPECT_EQ(dev->Ctrls[0].LastCmdDuration, 2);
	EXPECT_TRUE(Reads(*dev, 0, "on", 5)) << dev->Ctrls[0].ValueText;
	EXPECT_TRUE(Reads(*dev, 0, "off", 8)) << "restored: " << dev->Ctrls[0].ValueText;
}

TEST(ActuateInterop, GroupCommandReachesEveryMemberOnTwoDevices)
{
	COAP_PEER first("127.0.0.2"), second("127.0.0.3");
	ASSERT_TRUE(first.Running()) << first.Failure();
	ASSERT_TRUE(second.Running()) << second.Failure();
	for(COAP_PEER* peer : {&first, &second})
		ASSERT_TRUE(peer->Put("light", "Off"));
	ASSERT_TRUE(first.Put("fan", "Off"));
	DEVICES_ADDED added;
	DEVICE* a = added.devices.emplace_back(AddDevice(first, {{"fan", "Fans"}, {"light", "Lights"}}));
	DEVICE* b = added.devices.emplace_back(AddDevice(second, {{"light", "Lights"}}));

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return a->Started && b->Started && Idle(*a) && Idle(*b); }, 10));

	AnswerNextDialog<WithActuateGroupWin>([](WithActuateGroupWin& d) {
		d.SetGroup("Lights");
		d.SetCommand("On");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrlGroup();
	EXPECT_TRUE(Reads(*a, 1, "On", 5)) << a->Ctrls[1].ValueText;
	EXPECT_TRUE(Reads(*b, 0, "On", 5)) << b->Ctrls[0].ValueText;
	EXPECT_TRUE(Reads(*a, 0, "Off", 5)) << "not in the group: " << a->Ctrls[0].ValueText;
}

} // namespace
