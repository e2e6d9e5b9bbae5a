// A flood of forged datagrams (a forked sender, 20,000 a second for 10 s) at a device's
// socket and at a listener, while a real device (coap-server-notls) keeps notifying its
// observed clock and answering status polls. The main loop reads only what is ready, drains
// each ready socket up to a bound per turn and ticks the devices once a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "net/poll_set.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/coap_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends forged notifications from 127.0.0.1 (other ports than the device's) to each target
// in turn, `rate` a second for `seconds`; runs in a child process, which it ends.
[[noreturn]] void Flood(const std::vector<int>& ports, int rate, double seconds)
{
	SKT s;
	s.Datagram = true;
	std::string lo = "127.0.0.1";
	std::vector<std::string> datagrams;
	for(int i = 0; i < 64; i++) {
		COAP_MSG n;
		n.Init(i % 2 ? kCoapCon : kCoapNon, 205, static_cast<std::uint16_t>(i));
		if(i % 3)
			n.Token = std::string(8, static_cast<char>(i));
		n.UriPath = "/time";
		n.SetObserve(static_cast<std::uint32_t>(i));
		n.Payload = "31337.5";
		datagrams.push_back(CoapEncode(n));
	}
	auto start = Clock::now();
	auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
	long sent = 0;
	constexpr int kBurst = 100;
	while(Clock::now() < end) {
		for(int i = 0; i < kBurst; i++, sent++) {
			const std::string& d = datagrams[static_cast<size_t>(sent) % datagrams.size()];
			(void)s.SendTo(reinterpret_cast<const std::uint8_t*>(d.data()), d.size(), &lo,
			               ports[static_cast<size_t>(sent) % ports.size()], 0);
		}
		auto due = start + std::chrono::microseconds(sent * 1000000 / rate);
		std::this_thread::sleep_until(due);
	}
	_exit(0);
}

struct Flooded : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	COAP_PEER server;
	NETWORKS filter;
	DEVICE_LIST devices{clock};
	LISTENERS listeners{filter, discovery, devices};
	DISCOVERY discovery{filter, listeners};
	int listenPort = FreeUdpPort("127.0.0.1");
	DEVICE* dev = nullptr;
	Clock::time_point lastTick = Clock::now();

	void SetUp() override
	{
		ASSERT_TRUE(server.Running()) << server.Failure();
		dev = devices.Add();
		dev->Cfg.IpAdr = "127.0.0.1";
		dev->PortOverride = server.Port();
		dev->Cfg.PollingPeriod = 120;
		DEVICE_CTRL& time = dev->AddCtrl();
		time.Cfg.Node = "/time";
		time.Cfg.UpdatePeriod = -1;
		DEVICE_CTRL& polled = dev->AddCtrl();
		polled.Cfg.Node = "/example_data";
		polled.Cfg.UpdatePeriod = kPeriod;
		polled.StatusCountdown = 1;
		listeners.BindPortFor(kCoapPort, listenPort);
		listeners.Open(kCoapPort, "127.0.0.1", 1, false);
		ASSERT_GE(listeners.Sockets()[0]->Handle, 0);
	}
	void TearDown() override { listeners.CloseAll(); }

	// The main loop for `seconds`: wait for readiness, read what is ready, tick once a second.
	void Run(double seconds)
	{
		int ep = epoll_create1(EPOLL_CLOEXEC);
		epoll_event ev{};
		ev.events = EPOLLIN;
		epoll_ctl(ep, EPOLL_CTL_ADD, ThePollSet().Fd(), &ev);
		auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
		while(Clock::now() < end) {
			epoll_event out;
			if(epoll_wait(ep, &out, 1, 20) > 0)
				ThePollSet().Dispatch();
			if(Clock::now() - lastTick >= std::chrono::seconds(1)) {
				lastTick += std::chrono::seconds(1);
				clock.Advance(1);
				devices.TickAll([] { ThePollSet().Dispatch(); });
			}
			Sample();
		}
		close(ep);
	}
	// When each control last took a value (the clock of the test moves once a second).
	void Sample()
	{
		for(int i : {0, 1}) {
			std::int64_t at = dev->Ctrls[static_cast<size_t>(i)].LastUpdate;
			if(at != updatedAt[i]) {
				updatedAt[i] = at;
				(i == 0 ? clockUpdates : polledUpdates).push_back(Clock::now());
			}
		}
	}
	std::int64_t updatedAt[2] = {0, 0};
	std::vector<Clock::time_point> clockUpdates, polledUpdates;

	static constexpr int kPeriod = 2;
};

TEST_F(Flooded, RealAnswersAreTakenAndPollingGoesOn)
{
	shell.Record = false;
	dev->Start();
	Run(1.2);
	ASSERT_TRUE(dev->Ctrls[0].ObserveOn && !dev->Ctrls[0].ObsToken.empty()) << "the clock is observed";
	SOCK_ADDR local;
	local.Len = sizeof local.Storage;
	getsockname(dev->Skt.Handle, reinterpret_cast<sockaddr*>(&local.Storage), &local.Len);

	constexpr double kFlood = 10;
	auto floodStart = Clock::now();
	pid_t sender = fork();
	ASSERT_GE(sender, 0);
	if(sender == 0)
		Flood({local.Port(), listenPort}, 20000, kFlood);
	Run(kFlood + 0.2);
	auto floodEnd = Clock::now();
	int status = 0;
	waitpid(sender, &status, 0);
	Run(kPeriod + 1.2);

	auto during = [&](const std::vector<Clock::time_point>& v, Clock::time_point from, Clock::time_point to) {
		return std::count_if(v.begin(), v.end(), [&](auto t) { return t >= from && t < to; });
	};
	EXPECT_GE(dev->DroppedCnt + listeners.DroppedCnt, 50000) << "the flood reached both sockets";
	EXPECT_GE(during(clockUpdates, floodStart, floodEnd), 5) << "the clock's notifications got through";
	EXPECT_GE(during(polledUpdates, floodStart, floodEnd), 2) << "status polls went on";
	EXPECT_GE(during(polledUpdates, floodEnd, Clock::now()), 1) << "polled within its period after the flood";
	EXPECT_NE(dev->Ctrls[0].ValueText, "31337.5");
	EXPECT_NE(dev->Ctrls[1].ValueText, "31337.5");
	EXPECT_FALSE(dev->Offline);
}

} // namespace
