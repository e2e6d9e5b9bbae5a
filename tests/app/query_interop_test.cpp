// Asking a real device for its resources by hand: libcoap's coap-server-notls on loopback
// addresses stands in for the device, driven by the main window's own timers and socket
// notifier. Its ".well-known/core" honours a query filter, and its "async" resource answers
// separately after the number of seconds given as its query.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/devices/with_query_device_win.h"
#include "ui/devices/with_show_query_device_win.h"

namespace {

constexpr const char* kMarkup = "hello <b>there</b> &amp; <a href=\"x\">link</a>";

bool IsIdle(const DEVICE& dev)
{
	return dev.InFlightId == -1 && dev.Queue.empty();
}

// A device aimed at the peer, with one control on "/interop"; the main window starts it.
struct QUERY_INTEROP : ::testing::Test {
	COAP_PEER peer{"127.0.0.4"};
	APP_FIXTURE f;
	APP* app = nullptr;
	DEVICE* dev = nullptr;

	void SetUp() override
	{
		ClearDeviceList();
		ASSERT_TRUE(peer.Running()) << peer.Failure();
		ASSERT_TRUE(peer.Put("interop", kMarkup));
		ASSERT_TRUE(peer.Put("other", "other text"));
		dev = DeviceList.Add();
		dev->Cfg.Name = "Peer <i>device</i>";
		dev->Cfg.IpAdr = peer.Address();
		dev->Cfg.RespTimeout = 1;
		dev->Cfg.RetryCnt = 2;
		dev->PortOverride = peer.Port();
		DEVICE_CTRL& c = dev->AddCtrl();
		c.Cfg.Name = "interop";
		c.Cfg.Node = "/interop";
		c.Cfg.Type = 4;
		app = &f.Open({}, true);
		ASSERT_TRUE(QtWaitSeconds([&] { return dev->Started && !dev->Resources.empty() && IsIdle(*dev); }, 10))
		    << "the start-up step ran and the device listed its resources";
	}
	void TearDown() override { ClearDeviceList(); }
};

// Answers the next response window: records every text its answer view shows, waits for
// the answer when `wait`, then presses Done.
void AnswerResponse(std::vector<std::string>& texts, bool wait, std::string* query = nullptr)
{
	AnswerNextDialog<WithShowQueryDeviceWin>([&texts, wait, query](WithShowQueryDeviceWin& w) {
		QPlainTextEdit* view = Control<QPlainTextEdit>(w, "QueryResp");
		texts.push_back(view->toPlainText().toStdString());
		QObject::connect(view, &QPlainTextEdit::textChanged,
		                 [&texts, view] { texts.push_back(view->toPlainText().toStdString()); });
		if(query)
			*query = Control<QLabel>(w, "Query")->text().toStdString();
		if(wait) {
			EXPECT_TRUE(QtWaitSeconds([&] { return w.Answered(); }, 10)) << "no answer came";
		}
		Control<QPushButton>(w, "cancel")->click();
	});
}

TEST_F(QUERY_INTEROP, AFilterOnARealResourceShowsItsText)
{
	std::vector<std::string> texts;
	std::vector<std::string> choices;
	AnswerNextDialog<WithQueryDeviceWin>([&](WithQueryDeviceWin& d) {
		QComboBox* node = Control<QComboBox>(d, "Node");
		for(int i = 0; i < node->count(); i++)
			choices.push_back(node->itemText(i).toStdString());
		node->setEditText("/.well-known/core");
		Control<QLineEdit>(d, "Filter")->setText("href=/interop");
		AnswerResponse(texts, true);
		Control<QPushButton>(d, "ok")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	app->devices->QueryDevice(*dev, -1);
	EXPECT_NE(std::find(choices.begin(), choices.end(), "/interop"), choices.end());
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0], "Waiting for response from " + dev->GetName() + ".");
	EXPECT_NE(texts[1].find("</interop>"), std::string::npos) << texts[1];
	EXPECT_EQ(texts[1].find("</other>"), std::string::npos) << "the filter left the other resources out: " << texts[1];
	EXPECT_FALSE(dev->OnQueryResult) << "the closed window is no receiver any more";
}

TEST_F(QUERY_INTEROP, AControlsNodeIsAskedAtOnceAndMarkupShowsLiterally)
{
	std::vector<std::string> texts;
	std::string query;
	AnswerResponse(texts, true, &query);
	app->devices->QueryDevice(*dev, 0);
	EXPECT_EQ(query, "/interop");
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[1], kMarkup);
}

TEST_F(QUERY_INTEROP, ADeviceWithoutItsResourceListIsAskedForItBeforeTheChoicesAreMade)
{
	// As if the device had not answered yet when its list was asked for at the start.
	dev->Resources.clear();
	dev->LinkText.clear();
	std::vector<std::string> choices;
	AnswerNextDialog<WithQueryDeviceWin>([&](WithQueryDeviceWin& d) {
		QComboBox* node = Control<QComboBox>(d, "Node");
		for(int i = 0; i < node->count(); i++)
			choices.push_back(node->itemText(i).toStdString());
		Control<QPushButton>(d, "cancel")->click();
	});
	app->devices->QueryDevice(*dev, -1);
	EXPECT_NE(std::find(choices.begin(), choices.end(), "/interop"), choices.end()) << choices.size() << " choices";
}

TEST_F(QUERY_INTEROP, ALateAnswerAfterItsWindowClosedIsShownNowhere)
{
	// The first query's answer comes two seconds late; its window is closed at once, and
	// the second query waits behind it in the device's queue.
	std::vector<std::string> first, second;
	AnswerNextDialog<WithQueryDeviceWin>([&](WithQueryDeviceWin& d) {
		Control<QComboBox>(d, "Node")->setEditText("/async");
		Control<QLineEdit>(d, "Filter")->setText("2");
		AnswerResponse(first, false);
		Control<QPushButton>(d, "ok")->click();
		Control<QComboBox>(d, "Node")->setEditText("/interop");
		Control<QLineEdit>(d, "Filter")->clear();
		AnswerResponse(second, true);
		Control<QPushButton>(d, "ok")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	app->devices->QueryDevice(*dev, -1);
	const std::string waiting = "Waiting for response from " + dev->GetName() + ".";
	EXPECT_EQ(first, (std::vector<std::string>{waiting}));
	EXPECT_EQ(second, (std::vector<std::string>{waiting, kMarkup})) << "only the window's own answer is shown";

	// A late answer after every window closed: received, shown nowhere, the device goes on.
	std::vector<std::string> third;
	AnswerNextDialog<WithQueryDeviceWin>([&](WithQueryDeviceWin& d) {
		Control<QComboBox>(d, "Node")->setEditText("/async");
		Control<QLineEdit>(d, "Filter")->setText("1");
		AnswerResponse(third, false);
		Control<QPushButton>(d, "ok")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	app->devices->QueryDevice(*dev, -1);
	const int received = dev->RecvCnt;
	EXPECT_FALSE(dev->OnQueryResult);
	EXPECT_TRUE(QtWaitSeconds([&] { return dev->RecvCnt > received && IsIdle(*dev); }, 10)) << "the late answer came";
	EXPECT_EQ(third.size(), 1u);
	std::vector<std::string> fourth;
	AnswerResponse(fourth, true);
	app->devices->QueryDevice(*dev, 0);
	EXPECT_EQ(fourth.back(), kMarkup);
}

} // namespace
