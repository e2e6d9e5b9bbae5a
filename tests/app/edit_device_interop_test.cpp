// A device made by hand in the device settings at the address of a real device (libcoap's
// coap-server-notls on a loopback address and the standard CoAP port, as a user's device
// has it): it is started when the dialog closes and lists the resources it announces.

#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include <gtest/gtest.h>

#include <algorithm>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/devices/with_device_edit_win.h"

TEST(EditDeviceInterop, NewDeviceAtARealAddressStartsAndListsItsResources)
{
	COAP_PEER peer("127.0.0.61", 5683);
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "off"));
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	QtWaitUntil([] { return false; }, std::chrono::milliseconds(50)); // the start-up step

	AnswerNextDialog<WithDeviceEditWin>([&](WithDeviceEditWin& d) {
		Control<QLineEdit>(d, "Name")->setText("Lamp");
		Control<QLineEdit>(d, "IpAdr")->setText(QString::fromStdString(peer.Address()));
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->NewDevice();
	ASSERT_EQ(DeviceList.GetCount(), 1);
	DEVICE* dev = DeviceList.Get(0);
	EXPECT_TRUE(dev->Started);
	auto hasLamp = [dev] {
		return std::any_of(dev->Resources.begin(), dev->Resources.end(),
		                   [](const COAP_RESOURCE& r) { return r.Path == "/lamp"; });
	};
	EXPECT_TRUE(QtWaitUntil(hasLamp, std::chrono::seconds(10))) << dev->Resources.size() << " resources";
	EXPECT_FALSE(dev->Offline);
	EXPECT_EQ(dev->PortOverride, 0) << "the standard port, as a user's device";
}
