// A real device: libcoap's coap-server-notls on 127.0.0.1 and a free port, started and
// stopped by the test.

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "net/poll_set.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/coap_peer.h"

namespace {

// Runs one DEVICE against the real server process. The clock is declared before dev because dev is
// constructed from it. Tests set up controls, call dev.Start() and then drive the device through
// Until, since no thread or timer polls it here.
struct Interop : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	COAP_PEER server;
	DEVICE dev{clock};

	void SetUp() override
	{
		// A fatal failure in SetUp makes gtest skip the test body, so a server that did not come
		// up is reported once, with its own reason.
		ASSERT_TRUE(server.Running()) << server.Failure();
		dev.Cfg.IpAdr = "127.0.0.1";
		dev.PortOverride = server.Port();
		dev.Cfg.PollingPeriod = 1000;
		dev.Cfg.LoggingLevel = 4;
	}
	// Polls the device (and ticks it once a wall second) until `done` or `seconds` pass.
	bool Until(const std::function<bool()>& done, double seconds = 5)
	{
		return RunUntil(
		    done, seconds, [&] { dev.Poll(); },
		    [&] {
			    // The fake clock moves before the tick, so the device's time-outs count in seconds
			    // at the pace of wall time.
			    clock.Advance(1);
			    dev.Tick();
		    });
	}
	bool Idle()
	{
		// Both conditions are needed: the queue is already empty while the last request still
		// waits for its answer.
		return Until([&] { return dev.InFlightId == -1 && dev.Queue.empty(); });
	}
};

TEST_F(Interop, ResourceListAndObservedTime)
{
	DEVICE_CTRL& t = dev.AddCtrl();
	t.Cfg.Node = "/time";
	t.Cfg.UpdatePeriod = -1;
	dev.Start();
	ASSERT_TRUE(Until([&] { return !dev.LinkText.empty(); }));
	std::set<std::string> paths;
	for(const auto& r : dev.Resources)
		paths.insert(r.Path);
	EXPECT_TRUE(paths.count("/time") && paths.count("/example_data") && paths.count("/async"));
	EXPECT_TRUE(dev.Ctrls[0].ObserveOn);
	// The clock notifies every second; acknowledged notifications are never resent.
	Until([] { return false; }, 4.5);
	// The predicate above is never true, so the full 4.5 seconds pass. One notification a second
	// gives about four updates; three are demanded.
	std::vector<std::string> updates;
	for(const auto& l : shell.Lines)
		if(l.Message.rfind("Resource updated - ", 0) == 0)
			updates.push_back(l.Message);
	EXPECT_GE(updates.size(), 3u);
	// The set drops equal texts, so a notification handled twice makes it smaller than the list.
	EXPECT_EQ(std::set<std::string>(updates.begin(), updates.end()).size(), updates.size()) << "a resent notification";
	EXPECT_GT(dev.Ctrls[0].LastUpdate, 0);
}

TEST_F(Interop, BlocksSeparateAnswersAndCommands)
{
	std::string big;
	// The text "0,1,2,..." grows to just over 2600 bytes, which in blocks of 1024 makes 1024 +
	// 1024 + the rest: three requests.
	for(int i = 0; big.size() < 2600; i++)
		big += std::to_string(i) + ",";
	ASSERT_TRUE(server.Put("example_data", big, 1024));
	DEVICE_CTRL& data = dev.AddCtrl();
	data.Cfg.Node = "/example_data";
	DEVICE_CTRL& dyn = dev.AddCtrl();
	dyn.Cfg.Node = "/dyn";
	dyn.Cfg.Type = 4;
	dev.Start();
	ASSERT_TRUE(Idle());

	// Taken when the device is idle, so the start-up traffic is not counted with the blocks.
	int sent = dev.SentCnt;
	dev.QueryStatus(0);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(dev.SentCnt - sent, 3) << "three blocks";
	EXPECT_EQ(dev.Ctrls[0].ValueText, "0") << "the value token of the joined body";
	EXPECT_EQ(dev.Ctrls[0].RxFormat, 0);

	std::string answer;
	dev.OnQueryResult = [&](const std::string& text) { answer = text; };
	dev.Query("async", "2");
	ASSERT_TRUE(Until([&] { return !answer.empty(); }, 6)) << "the separate answer was lost";

	dev.SendCommand("on", 1, kCmdManual, 0, 0);
	ASSERT_TRUE(Idle());
	// The value is read back by a new query, so the check covers what the server stored, not just
	// what was sent.
	dev.QueryStatus(1);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(dev.Ctrls[1].ValueText, "on");
	EXPECT_EQ(dev.Ctrls[1].State, 1);
}

TEST_F(Interop, OfflineWhenStoppedAndBackWhenRestarted)
{
	// One-second time-outs and few retries let the device go offline within the five seconds
	// waited below.
	dev.Cfg.RespTimeout = 1;
	dev.Cfg.RetryCnt = 2;
	dev.Start();
	ASSERT_TRUE(Idle());
	server.Stop();
	dev.KeepAlive();
	ASSERT_TRUE(Until([&] { return dev.Offline; }, 5));
	EXPECT_TRUE(shell.Has("Device [127.0.0.1] has stopped responding"));
	ASSERT_TRUE(server.Start()) << server.Failure();
	// PortOverride still holds the port read in SetUp, so the device recovers because the server
	// is back on that port.
	dev.KeepAlive();
	ASSERT_TRUE(Until([&] { return !dev.Offline; }, 5));
	EXPECT_TRUE(shell.Has("Device is responding again"));
}

// Seventy devices start at once against one server; each gets its resource list on its own
// socket, through resends where a loaded machine lost a datagram.
TEST(InteropMany, EveryDeviceOnOneServerGetsItsResourceList)
{
	RECORDING_SHELL shell;
	shell.Record = false;
	FAKE_CLOCK clock;
	COAP_PEER server;
	ASSERT_TRUE(server.Running()) << server.Failure();
	DEVICE_LIST list(clock);
	constexpr int kDevices = 70;
	for(int i = 0; i < kDevices; i++) {
		DEVICE* d = list.Add();
		d->Cfg.IpAdr = server.Address();
		d->PortOverride = server.Port();
		d->Cfg.PollingPeriod = 1000;
		d->Cfg.LoggingLevel = 0;
		d->Cfg.RespTimeout = 1;
		d->Cfg.RetryCnt = 0; // resend until answered
	}
	list.StartAll();
	// The devices still without the server's list (it names its clock, /time).
	auto waiting = [&] {
		// Serves both as the end condition, when empty, and as the failure text naming the devices
		// left over.
		std::string names;
		for(int i = 0; i < kDevices; i++)
			if(list.Get(i)->LinkText.find("</time>") == std::string::npos)
				names += " " + std::to_string(i);
		return names;
	};
	EXPECT_TRUE(RunUntil([&] { return waiting().empty(); }, 5, [] { ThePollSet().Dispatch(); },
	                     [&] {
		                     clock.Advance(1);
		                     list.TickAll([] { ThePollSet().Dispatch(); });
	                     }))
	    << "without their resource list:" << waiting();
}

} // namespace
