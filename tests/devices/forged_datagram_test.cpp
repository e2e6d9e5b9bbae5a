// Datagrams that do not come from a device's own address and CoAP port, and notifications
// of no observation the device holds, arriving on a listener and on the device's own
// socket: dropped and counted, never logged, never taken as a value. The main loop reads
// both sockets through the poll set's owners, as the application does.

#include <gtest/gtest.h>

#include <chrono>

#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "net/poll_set.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/coap_peer.h"

namespace {

struct Forged : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	RESPONDER peer;
	NETWORKS filter;
	DEVICE_LIST devices{clock};
	LISTENERS listeners{filter, discovery, devices};
	DISCOVERY discovery{filter, listeners};
	int listenPort = FreeUdpPort("127.0.0.2");
	DEVICE* dev = nullptr;

	void SetUp() override
	{
		dev = devices.Add();
		AimAt(*dev, peer);
		dev->Cfg.PollingPeriod = 1000;
		dev->Cfg.LoggingLevel = 4; // every datagram taken would write a traffic line
		for(const char* node : {"/v", "/w"}) {
			DEVICE_CTRL& c = dev->AddCtrl();
			c.Cfg.Node = node;
			c.Cfg.UpdatePeriod = -1;
			c.StatusCountdown = 1000;
		}
		listeners.SetAdapterSource(OneAdapter("127.0.0.2"));
		listeners.BindPortFor(kCoapPort, listenPort);
		listeners.BindPortFor(kCoapsPort, FreeUdpPort("127.0.0.2"));
		listeners.OpenAll();
		ASSERT_GE(listeners.Sockets()[0]->Handle, 0);
	}
	void TearDown() override { listeners.CloseAll(); }

	// Runs the main loop's read step until `done` or half a second.
	bool Turn(const std::function<bool()>& done)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
		while(std::chrono::steady_clock::now() < end) {
			ThePollSet().Dispatch();
			if(done())
				return true;
		}
		return false;
	}
	void Answer(std::uint32_t code, const std::string& payload, int format = 0)
	{
		COAP_MSG req;
		ASSERT_TRUE(Turn([&] { return peer.Next(req); }));
		peer.Reply(AnswerTo(req, code, payload, format));
		ASSERT_TRUE(Turn([&] { return dev->InFlightId != req.Id; }));
	}
	int DevicePort() const
	{
		SOCK_ADDR local;
		local.Len = sizeof local.Storage;
		getsockname(dev->Skt.Handle, reinterpret_cast<sockaddr*>(&local.Storage), &local.Len);
		return local.Port();
	}
	std::int64_t Dropped() const { return dev->DroppedCnt + listeners.DroppedCnt; }
};

TEST_F(Forged, OnlyTheDevicesOwnNotificationIsTaken)
{
	// /w's observation is refused; /v is observed twice, so its first token goes stale.
	dev->Start();
	Answer(205, "</v>;obs,</w>;obs", 40);
	std::string cancelled = dev->Ctrls[1].ObsToken;
	Answer(405, "");
	std::string stale = dev->Ctrls[0].ObsToken;
	Answer(205, "1");
	dev->Observe(0);
	Answer(205, "2");
	std::string live = dev->Ctrls[0].ObsToken;
	ASSERT_FALSE(cancelled.empty());
	ASSERT_FALSE(stale.empty());
	ASSERT_NE(stale, live);

	RESPONDER otherPort("127.0.0.1");
	SKT otherAddress; // the device's port number on another address
	std::string other = "127.0.0.3";
	ASSERT_TRUE(otherAddress.Open(peer.Port(), false, false, &other, 0));
	struct CASE {
		const char* name;
		SKT* from;
		std::string token;
		int ctrl;
		bool taken;
	};
	const CASE cases[] = {
	    {"wrong port", &otherPort.Skt, live, 0, false},            // anyone else on the device's host
	    {"empty token", &peer.Skt, "", 0, false},                  // a notification of nothing we asked for
	    {"stale token", &peer.Skt, stale, 0, false},               // replaced by a newer registration
	    {"cancelled observation", &peer.Skt, cancelled, 1, false}, // the device refused it
	    {"wrong address", &otherAddress, live, 0, false},          // the device's port on another host
	    {"right everything", &peer.Skt, live, 0, true},
	};
	struct TARGET {
		const char* name;
		std::string address;
		int port;
	};
	const TARGET targets[] = {{"listener", "127.0.0.2", listenPort}, {"device socket", "127.0.0.1", DevicePort()}};
	int value = 100, id = 700;
	for(const TARGET& t : targets)
		for(const CASE& c : cases) {
			SCOPED_TRACE(std::string(t.name) + ": " + c.name);
			COAP_MSG n;
			n.Init(kCoapNon, 205, ++id);
			n.Token = c.token;
			n.UriPath = dev->Ctrls[static_cast<size_t>(c.ctrl)].Cfg.Node;
			n.SetObserve(static_cast<std::uint32_t>(id));
			n.Payload = std::to_string(++value);
			std::string bytes = CoapEncode(n);
			std::string before = dev->Ctrls[static_cast<size_t>(c.ctrl)].ValueText;
			size_t lines = shell.Lines.size();
			std::int64_t dropped = Dropped();
			ASSERT_TRUE(c.from->SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &t.address,
			                           t.port, 0));
			const std::string& now = dev->Ctrls[static_cast<size_t>(c.ctrl)].ValueText;
			ASSERT_TRUE(Turn([&] { return Dropped() != dropped || now != before; }));
			if(c.taken) {
				EXPECT_EQ(now, n.Payload);
				EXPECT_EQ(Dropped(), dropped);
				EXPECT_GT(shell.Lines.size(), lines) << "taken traffic is logged at level 4";
			}
			else {
				EXPECT_EQ(now, before);
				EXPECT_EQ(Dropped(), dropped + 1);
				EXPECT_EQ(shell.Lines.size(), lines) << "a dropped datagram writes no log line";
			}
		}
}

// A burst on one socket: the main loop reads at most its per-turn bound in one turn (the
// rest waits for the next turn, the socket still readable), however many the kernel hands
// over in one call, and checks the sender of each datagram on its own.
TEST_F(Forged, BurstIsReadUpToTheTurnBoundAndEachSenderChecked)
{
	dev->Start();
	Answer(205, "", 40);
	RESPONDER stranger("127.0.0.1"); // the device's host, another port
	struct TARGET {
		const char* name;
		std::string address;
		int port;
		int bound;
	};
	const TARGET targets[] = {{"listener", "127.0.0.2", listenPort, LISTENERS::kDrainPerTurn},
	                          {"device socket", "127.0.0.1", DevicePort(), DEVICE_LIST::kDrainPerTurn}};
	for(const TARGET& t : targets) {
		SCOPED_TRACE(t.name);
		const int total = t.bound + 17;
		int fromDevice = 0;
		const int recv0 = dev->RecvCnt;
		const std::int64_t dropped0 = Dropped();
		for(int i = 0; i < total; i++) {
			// Every third from a stranger; the device's own are no CoAP, but read and counted.
			SKT& from = i % 3 == 2 ? stranger.Skt : peer.Skt;
			fromDevice += &from == &peer.Skt;
			const std::string bytes = "\xff" + std::to_string(i);
			ASSERT_TRUE(
			    from.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &t.address, t.port, 0));
		}
		auto read = [&] { return (dev->RecvCnt - recv0) + static_cast<int>(Dropped() - dropped0); };
		ThePollSet().Dispatch();
		EXPECT_EQ(read(), t.bound) << "one turn reads its bound";
		ThePollSet().Dispatch();
		EXPECT_EQ(read(), total) << "the rest in the next turn: nothing was held back unseen";
		EXPECT_EQ(dev->RecvCnt - recv0, fromDevice);
		EXPECT_EQ(Dropped() - dropped0, total - fromDevice) << "each stranger's datagram dropped";
		EXPECT_EQ(ThePollSet().Dispatch(), 0) << "nothing left";
	}
	EXPECT_TRUE(dev->Skt.Drained) << "the last read saw the socket empty";
}

} // namespace
