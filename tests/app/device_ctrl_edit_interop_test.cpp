// New controls taken from the resources a real device announces: libcoap's
// coap-server-notls on loopback answers .well-known/core, and choosing one of its
// resources as a control's node brings the resource's "if" text and content format.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/devices/with_control_device_win.h"

namespace {

bool Has(const DEVICE& device, const std::string& path)
{
	for(const COAP_RESOURCE& r : device.Resources)
		if(r.Path == path)
			return true;
	return false;
}

// Opens the settings of a new control on `device`, picks `node` from the Node list and
// presses Enter; false when the list does not offer it.
bool NewControlFrom(APP& app, DEVICE& device, const QString& node)
{
	bool offered = false;
	AnswerNextDialog<WithControlDeviceWin>([&](WithControlDeviceWin& d) {
		QComboBox* list = Control<QComboBox>(d, "Node");
		const int index = list ? list->findText(node) : -1;
		offered = index >= 0;
		if(offered)
			list->setCurrentIndex(index);
		else
			d.SetNodeText(node);
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->EditDeviceCtrl(device, nullptr, 0, true);
	return offered;
}

} // namespace

TEST(EditDeviceCtrlInterop, ANewControlTakesTheAnnouncedResource)
{
	COAP_PEER peer;
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	// A resource whose content format is JSON (RFC 7252 section 12.3: 50).
	ASSERT_TRUE(peer.Put("meter", "{\"v\":1}", 0, 50));
	DEVICE* dev = DeviceList.Add();
	dev->Cfg.Name = "Yard";
	dev->Cfg.IpAdr = peer.Address();
	dev->PortOverride = peer.Port();

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	// The start-up step starts the device, which asks for its resources.
	ASSERT_TRUE(QtWaitUntil([&] { return Has(*dev, "/meter") && Has(*dev, "/time"); }, std::chrono::seconds(20),
	                        std::chrono::milliseconds(5)))
	    << dev->LinkText;
	const int saves = app.store.cfgSaves;

	// The server announces </time>;if="clock";...;ct=0;obs.
	EXPECT_TRUE(NewControlFrom(app, *dev, "/time"));
	ASSERT_EQ(dev->Ctrls.size(), 1u);
	const DEVICE_CTRL& time = dev->Ctrls[0];
	EXPECT_EQ(time.Cfg.Node, "/time");
	EXPECT_EQ(time.Cfg.Discription, "clock");
	EXPECT_TRUE(time.Cfg.Name.starts_with("Resource #")) << time.Cfg.Name;
	EXPECT_TRUE(time.Observable);
	EXPECT_EQ(time.ReqFormat, 0);

	EXPECT_TRUE(NewControlFrom(app, *dev, "/meter"));
	ASSERT_EQ(dev->Ctrls.size(), 2u);
	EXPECT_EQ(dev->Ctrls[1].ReqFormat, 50);
	EXPECT_TRUE(dev->Ctrls[1].Observable);
	EXPECT_EQ(dev->Ctrls[1].ID, 2);
	EXPECT_EQ(app.store.cfgSaves, saves + 2);

	// The server's entries without "obs" are not offered while others are observable.
	EXPECT_FALSE(NewControlFrom(app, *dev, "/async"));
	DeviceList.Remove(dev);
}
