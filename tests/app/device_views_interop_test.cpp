// The main window following a real device: libcoap's coap-server-notls on loopback,
// driven by the window's own timers and socket notifier.

#include <QCoreApplication>
#include <QTreeWidget>
#include <chrono>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/peer_device.h"
#include "tests/support/coap_peer.h"
#include "tests/support/qt_wait.h"
#include "ui/common/image_list.h"

namespace {

// Takes one device from its first answer to its loss and checks that the tree, the status list,
// the offline count and the log agree. The peer gets its value and the device joins DeviceList
// before the window opens, so the views are built with it. The waits let the window's timers and
// socket work until a row or flag changes.
TEST(DeviceViewsInterop, ValuesAndOfflineReachTheViews)
{
	COAP_PEER peer;
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "1"));
	DEVICE* dev = AddPeerDevice(peer, "Porch", 1);
	AddPeerRelay(*dev, "lamp", "lamp");

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return f.LogLines().size() >= 2; }, 10)) << "the start-up step ran";
	QTreeWidgetItem* node = app.views.tree->topLevelItem(0)->child(0);
	ASSERT_NE(node, nullptr);
	app.views.tree->setCurrentItem(node);
	node->setSelected(true);
	// Looks the row up on every call, since a rebuild may replace the items; with no row it gives
	// an empty string.
	auto row = [&](int column) {
		QTreeWidgetItem* r = app.views.statusList->topLevelItem(0);
		return r ? r->text(column).toStdString() : std::string();
	};
	dev->QueryStatus(0);
	EXPECT_TRUE(QtWaitSeconds([&] { return row(3) == "1"; }, 20)) << "value " << row(3);
	EXPECT_EQ(row(2), "Active");

	// Once the device stops answering, a request that gets no answer at all takes it
	// offline; keep one going.
	peer.Stop();
	EXPECT_TRUE(QtWaitSeconds(
	    [&] {
		    // Asks again only when nothing is in flight or queued, so requests don't pile up
		    // during the wait.
		    if(dev->InFlightId == -1 && dev->Queue.empty())
			    dev->QueryStatus(0);
		    return dev->Offline;
	    },
	    30));
	// QIcon has no equality operator, so the drawn pixels are compared.
	auto same = [](const QIcon& a, const QIcon& b) { return a.pixmap(16).toImage() == b.pixmap(16).toImage(); };
	EXPECT_TRUE(same(node->icon(0), IMAGECLASS::Icon(IMAGECLASS::DeviceOffline))) << "the tree at once";
	EXPECT_EQ(row(2), "Disconnected") << "the rows at once";
	EXPECT_TRUE(same(node->child(0)->icon(0), IMAGECLASS::Icon(IMAGECLASS::Offline))) << "the control's node";
	EXPECT_TRUE(same(app.views.statusList->topLevelItem(0)->icon(0), IMAGECLASS::Icon(IMAGECLASS::Offline)));
	app.devices->RefreshDeviceStatus();
	EXPECT_EQ(row(2), "Disconnected") << "the rows at the next rebuild";
	int offline = 0, alerted = 0;
	DeviceList.CountOffline(offline, alerted);
	EXPECT_EQ(TrayTooltipSuffix(offline, alerted), " (1 offline devices)");
	bool logged = false;
	for(const std::string& line : f.LogLines())
		logged = logged || line.find("has stopped responding") != std::string::npos;
	EXPECT_TRUE(logged);
	DeviceList.Remove(dev);
}

} // namespace
