// A command from any source (by hand, a rule, a BASIC program, a timed restore) reaching the
// tree, the status list and a map view: libcoap's coap-server-notls on loopback stands in
// for the device, driven by the main window's own timers and socket notifier. The device
// answers a command with an empty 2.04, so the new state comes from its notification or
// from a status query; either way it has to show long before the next poll.

#include <QDockWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>

#include <gtest/gtest.h>

#include "automation/basic.h"
#include "automation/rule_record.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/peer_device.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "tests/ui/maps/map_fixture.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/maps/map.h"

namespace {

// Far below the next poll of either control (65 s observed, 300 s polled).
constexpr double kShowsWithin = 5;

// The global BASIC program stops with the test, whatever its outcome.
struct BASIC_STOPPED {
	~BASIC_STOPPED()
	{
		std::string error;
		(void)Basic.Load("", error);
	}
};

enum class CONTROL { Observed, ObservedDeviceRestarted, Polled };

struct CASE {
	const char* name;
	CONTROL control;
};

void PrintTo(const CASE& c, std::ostream* os)
{
	*os << c.name;
}

class CommandViewsInterop : public ::testing::TestWithParam<CASE> {};

TEST_P(CommandViewsInterop, EverySourceShowsAsSoonAsByHand)
{
	const CASE param = GetParam();
	COAP_PEER peer("127.0.0.5");
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "0"));
	MAP_FIXTURE pictures(false);
	DEVICE* dev = AddPeerDevice(peer, "Porch", 2);
	DEVICE_CTRL& lamp = AddPeerRelay(*dev, "lamp", "lamp");
	lamp.Cfg.ReportAlarm = false;
	lamp.Cfg.UpdatePeriod = param.control == CONTROL::Polled ? 300 : -1;

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return lamp.State == 0 && dev->InFlightId == -1 && dev->Queue.empty(); }, 10));
	ASSERT_EQ(lamp.ObserveOn, param.control != CONTROL::Polled);
	if(param.control == CONTROL::ObservedDeviceRestarted) {
		// The device forgets its observers; nothing tells the application.
		peer.Stop();
		ASSERT_TRUE(peer.Start()) << peer.Failure();
		ASSERT_TRUE(peer.Put("lamp", "0"));
	}

	MAP_LAYOUT& layout = MapLayouts.Add();
	layout.Cfg = {"Porch", "", false, false, false}; // view pixels, no flashing
	MAP_DEV_IMG lampImg = pictures.Image(20, 20);
	lampImg.DevCtrlId = {dev->ID, -1, lamp.ID, -1};
	layout.DevImgs = {lampImg};
	QDockWidget* view = app.maps->AddMapView(layout);
	view->setFloating(true);
	view->resize(200, 150);
	view->show();
	MAP* map = MAPS_CONTROLLER::MapOf(view);

	QTreeWidgetItem* deviceNode = app.views.tree->topLevelItem(0)->child(0);
	ASSERT_NE(deviceNode, nullptr);
	QTreeWidgetItem* node = deviceNode->child(0);
	ASSERT_NE(node, nullptr);
	const QImage inactiveIcon = node->icon(0).pixmap(16).toImage();
	// What the status list, the tree and the map show.
	auto shown = [&] {
		QTreeWidgetItem* row = app.views.statusList->topLevelItem(0);
		const std::string state = row ? row->text(2).toStdString() : std::string();
		const bool treeActive = node->icon(0).pixmap(16).toImage() != inactiveIcon;
		const bool mapActive = Pixel(map->grab().toImage(), 28, 28) == kBlue;
		return state + ", tree " + (treeActive ? "active" : "inactive") + ", map " +
		       (mapActive ? "active" : "inactive");
	};
	const std::string active = "Active, tree active, map active";
	const std::string inactive = "Inactive, tree inactive, map inactive";
	ASSERT_TRUE(QtWaitSeconds([&] { return shown() == inactive; }, kShowsWithin)) << shown();
	BASIC_STOPPED stopped;
	std::string error;

	AnswerNextDialog<WithActuateControlWin>([](WithActuateControlWin& d) {
		d.SetCommand("on");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrl(*dev, 0);
	EXPECT_TRUE(QtWaitSeconds([&] { return shown() == active; }, kShowsWithin)) << "by hand: " << shown();

	// A rule whose window is open now; the next second evaluates it.
	RULE off;
	off.Condition.Type = RULE_COND_TIME;
	off.Condition.StartTime = SystemClock().LocalNow().SecondOfDay();
	off.Condition.Duration = 600;
	off.Condition.Condition = RULE_WITHIN;
	off.Action.Dev = {dev->ID, 0, lamp.ID, 0};
	off.Action.Action = RULE_OFF;
	app.doc.rules.Append(off);
	EXPECT_TRUE(QtWaitSeconds([&] { return shown() == inactive; }, kShowsWithin)) << "by a rule: " << shown();
	app.doc.rules.Remove(0);

	ASSERT_TRUE(Basic.Load("SetDevCtrlOn \"Porch\" \"lamp\"\n99: GOTO 99", error)) << error;
	EXPECT_TRUE(QtWaitSeconds([&] { return shown() == active; }, kShowsWithin)) << "by BASIC: " << shown();

	// Off for two seconds; the restore switches it on again.
	ASSERT_TRUE(Basic.Load("TimedDevCtrlOff \"Porch\" \"lamp\" 2\n99: GOTO 99", error)) << error;
	EXPECT_TRUE(QtWaitSeconds([&] { return shown() == inactive; }, kShowsWithin)) << "timed: " << shown();
	EXPECT_TRUE(QtWaitSeconds([&] { return shown() == active; }, 2 + kShowsWithin)) << "restored: " << shown();
}

INSTANTIATE_TEST_SUITE_P(Controls, CommandViewsInterop,
                         ::testing::Values(CASE{"Observed", CONTROL::Observed},
                                           CASE{"ObservedDeviceRestarted", CONTROL::ObservedDeviceRestarted},
                                           CASE{"Polled", CONTROL::Polled}),
                         [](const ::testing::TestParamInfo<CASE>& info) { return std::string(info.param.name); });

} // namespace
