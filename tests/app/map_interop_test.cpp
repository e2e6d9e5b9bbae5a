// A layout map following a real device: libcoap's coap-server-notls on loopback, its
// control placed on a layout, driven by the main window's own timers.

#include <QDockWidget>
#include <chrono>

#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"
#include "tests/app/peer_device.h"
#include "tests/support/coap_peer.h"
#include "tests/support/qt_wait.h"
#include "tests/ui/maps/map_fixture.h"
#include "ui/maps/map.h"

namespace {

TEST(MapInterop, APlacedDeviceShowsActiveThenOffline)
{
	COAP_PEER peer;
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "0"));
	MAP_FIXTURE pictures(false);
	DEVICE* dev = AddPeerDevice(peer, "Porch", 1);
	DEVICE_CTRL& lamp = AddPeerRelay(*dev, "lamp", "lamp");
	lamp.Cfg.ReportAlarm = false;

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return f.LogLines().size() >= 2; }, 10)) << "the start-up step ran";
	MAP_LAYOUT& layout = MapLayouts.Add();
	layout.Cfg = {"Porch", "", false, false, false}; // view pixels, no flashing
	MAP_DEV_IMG lampImg = pictures.Image(20, 20);
	lampImg.DevCtrlId = {dev->ID, -1, lamp.ID, -1};
	MAP_DEV_IMG deviceImg = pictures.Image(60, 20, false);
	deviceImg.DevCtrlId = {dev->ID, -1, 0, -1};
	layout.DevImgs = {lampImg, deviceImg};
	QDockWidget* view = app.maps->AddMapView(layout);
	view->setFloating(true);
	view->resize(200, 150);
	view->show();
	MAP* map = MAPS_CONTROLLER::MapOf(view);
	auto look = [&] { return map->grab().toImage(); };

	dev->QueryStatus(0);
	EXPECT_TRUE(QtWaitSeconds([&] { return lamp.State == 0 && Pixel(look(), 28, 28) == kRed; }, 20)) << "reported off";
	ASSERT_TRUE(peer.Put("lamp", "1"));
	dev->QueryStatus(0);
	EXPECT_TRUE(QtWaitSeconds([&] { return Pixel(look(), 28, 28) == kBlue; }, 20)) << "reported on";

	peer.Stop();
	EXPECT_TRUE(QtWaitSeconds(
	    [&] {
		    if(dev->InFlightId == -1 && dev->Queue.empty())
			    dev->QueryStatus(0);
		    return dev->Offline;
	    },
	    30));
	// The device's image blinks its frame: one paint with it, the next without.
	bool framed = false, plain = false;
	for(int i = 0; i < 4; i++) {
		const QImage seen = look();
		(Pixel(seen, 57, 17) == QColor(128, 0, 0) ? framed : plain) = true;
	}
	EXPECT_TRUE(framed);
	EXPECT_TRUE(plain);
	EXPECT_TRUE(layout.HasActive) << "from now on the view is repainted every second";
	DeviceList.Remove(dev);
}

} // namespace
