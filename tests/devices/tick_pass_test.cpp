// The per-second pass over the device list: every device steps once a second, last to
// first, and the sockets are read after every device that sent a datagram and at least
// every kTickSlice devices, so an answer never waits behind other devices' requests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

#include "devices/device_list.h"
#include "net/poll_set.h"
#include "tests/devices/device_fixture.h"

namespace {

int PortOf(const DEVICE& d)
{
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	getsockname(d.Skt.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
	return a.Port();
}

bool Readable(const DEVICE& d)
{
	pollfd p{d.Skt.Handle, POLLIN, 0};
	return poll(&p, 1, 0) > 0;
}

// A list of devices aimed at one responder.
struct RIG {
	FAKE_CLOCK& clock;
	DEVICE_LIST list{clock};
	RESPONDER peer;

	explicit RIG(FAKE_CLOCK& c) : clock(c) {}

	DEVICE* AddDevice(int ctrls, int period)
	{
		DEVICE* d = list.Add();
		d->Cfg.Name = "D" + std::to_string(list.GetCount());
		d->Cfg.PollingPeriod = 1000;
		d->Cfg.LoggingLevel = 0;
		d->Cfg.RespTimeout = 1;
		d->Cfg.RetryCnt = 0;
		AimAt(*d, peer);
		for(int k = 0; k < ctrls; k++) {
			DEVICE_CTRL& c = d->AddCtrl();
			c.Cfg.Node = "/v" + std::to_string(k);
			c.Cfg.UpdatePeriod = period;
			c.StatusCountdown = 1000;
		}
		return d;
	}
	// Answers every request waiting at the peer; the devices that sent them, by port.
	std::vector<int> AnswerAll(const std::string& payload = "")
	{
		std::vector<int> ports;
		COAP_MSG req;
		while(peer.Next(req)) {
			ports.push_back(peer.Skt.Addr.Port());
			peer.Reply(AnswerTo(req, 205, payload, req.UriPath == "/.well-known/core" ? 40 : 0));
		}
		return ports;
	}
	// Starts every device and lets each have its resource list.
	void StartAll()
	{
		list.StartAll();
		ASSERT_TRUE(RunUntil(
		    [&] {
			    for(int i = 0; i < list.GetCount(); i++)
				    if(list.Get(i)->InFlightId != -1)
					    return false;
			    return true;
		    },
		    5,
		    [&] {
			    AnswerAll(); // a loaded machine may deliver some requests late
			    ThePollSet().Dispatch();
		    },
		    [&] {
			    // A datagram lost on a loaded machine is sent again, as the engine does.
			    clock.Advance(1);
			    list.TickAll();
		    }));
	}
};

struct Pass : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
};

TEST_F(Pass, DueDevicesSendInTheirSecondLastToFirstAndAnswersAreReadAtTheNextCheck)
{
	struct CASE {
		const char* what;
		std::vector<int> due; // per device, second of its status query; 0 none in the run
		int seconds;
		int quietChecks; // readiness checks in a second in which nothing is sent
	} cases[] = {
	    {"one device", {1}, 2, 0},
	    {"neighbours due in the same second", {2, 2, 2, 1}, 3, 0},
	};
	std::vector<std::unique_ptr<RIG>> rigs; // kept to the end: no case reuses another's ports
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		RIG& rig = *rigs.emplace_back(std::make_unique<RIG>(clock));
		DEVICE_LIST& l = rig.list;
		std::vector<DEVICE*> devices;
		for(size_t i = 0; i < c.due.size(); i++)
			devices.push_back(rig.AddDevice(1, 600));
		rig.StartAll();
		std::map<int, int> indexOfPort;
		for(size_t i = 0; i < devices.size(); i++) {
			indexOfPort[PortOf(*devices[i])] = static_cast<int>(i);
			devices[i]->Ctrls[0].StatusCountdown = c.due[i] > 0 ? c.due[i] : 1000;
		}
		std::vector<int> sentAt(devices.size(), 0);
		for(int t = 1; t <= c.seconds; t++) {
			clock.Advance(1);
			std::vector<int> order;
			DEVICE* answered = nullptr;
			int checks = 0;
			l.TickAll([&] {
				checks++;
				ThePollSet().Dispatch();
				if(answered) {
					// Loopback delivers at once; should the answer still be under way, it is
					// not yet due to be read.
					EXPECT_FALSE(answered->InFlightId != -1 && Readable(*answered))
					    << "an answer is read at the first check after it came";
					answered = nullptr;
				}
				for(int port : rig.AnswerAll("7")) {
					ASSERT_EQ(indexOfPort.count(port), 1u) << "a request of a device of this case";
					int i = indexOfPort[port];
					order.push_back(i);
					sentAt[static_cast<size_t>(i)] = t;
					answered = devices[static_cast<size_t>(i)];
				}
			});
			// The last device has no check after it: its answer is read by the main loop.
			auto serve = [&] {
				for(int port : rig.AnswerAll("7")) {
					ASSERT_EQ(indexOfPort.count(port), 1u) << "a request of a device of this case";
					order.push_back(indexOfPort[port]);
					sentAt[static_cast<size_t>(indexOfPort[port])] = t;
				}
			};
			serve();
			EXPECT_GE(checks + 1, static_cast<int>(order.size())) << "a check follows every request";
			EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "last to first, second " << t;
			if(order.empty()) {
				EXPECT_EQ(checks, c.quietChecks) << "a check at least every " << DEVICE_LIST::kTickSlice << " devices";
			}
			ASSERT_TRUE(RunUntil(
			    [&] {
				    for(DEVICE* d : devices)
					    if(d->InFlightId != -1)
						    return false;
				    return true;
			    },
			    5,
			    [&] {
				    serve();
				    ThePollSet().Dispatch();
			    },
			    [] {}));
		}
		EXPECT_EQ(sentAt, c.due) << "every device is served in the second it becomes due";
	}
}

// A device in the list, its answers read between the other devices' steps, sends the same
// requests at the same seconds as its twin stepped on its own.
TEST_F(Pass, OrderAndSpacingPerDeviceAreThoseOfTheDeviceItself)
{
	RIG rig(clock);
	DEVICE_LIST& list = rig.list;
	RESPONDER& peer = rig.peer;
	DEVICE* inList = rig.AddDevice(3, 3);
	for(int i = 0; i < 4; i++)
		rig.AddDevice(1, 600); // quiet neighbours: the pass reads sockets between them
	rig.StartAll();
	RESPONDER twinPeer;
	DEVICE twin(clock);
	AimAt(twin, twinPeer);
	twin.Cfg.PollingPeriod = 7;
	inList->Cfg.PollingPeriod = 7;
	for(int k = 0; k < 3; k++) {
		DEVICE_CTRL& c = twin.AddCtrl();
		c.Cfg.Node = "/v" + std::to_string(k);
		c.Cfg.UpdatePeriod = 3;
	}
	twin.Start();
	COAP_MSG req;
	ASSERT_TRUE(twinPeer.Next(req));
	twinPeer.Reply(AnswerTo(req, 205, "", 40));
	ASSERT_TRUE(RunUntil([&] { return twin.InFlightId == -1; }, 5, [&] { twin.Poll(); }, [] {}));
	const int countdowns[] = {2, 1, 3};
	for(int k = 0; k < 3; k++)
		inList->Ctrls[static_cast<size_t>(k)].StatusCountdown = twin.Ctrls[static_cast<size_t>(k)].StatusCountdown =
		    countdowns[k];
	inList->CurCtrl = twin.CurCtrl;
	inList->KeepAliveCountdown = twin.KeepAliveCountdown;
	const int inListPort = PortOf(*inList);

	std::vector<std::pair<int, std::string>> fromList, fromTwin;
	for(int t = 1; t <= 15; t++) {
		clock.Advance(1);
		list.TickAll([&] {
			ThePollSet().Dispatch();
			COAP_MSG m;
			while(peer.Next(m)) {
				EXPECT_EQ(peer.Skt.Addr.Port(), inListPort) << "the neighbours stay quiet";
				fromList.emplace_back(t, m.UriPath);
				peer.Reply(AnswerTo(m, 205, std::to_string(t)));
			}
		});
		ASSERT_TRUE(RunUntil(
		    [&] {
			    COAP_MSG m;
			    while(peer.Next(m)) {
				    fromList.emplace_back(t, m.UriPath);
				    peer.Reply(AnswerTo(m, 205, std::to_string(t)));
			    }
			    return inList->InFlightId == -1;
		    },
		    5, [] { ThePollSet().Dispatch(); }, [] {}));
		twin.Tick();
		ASSERT_TRUE(RunUntil(
		    [&] {
			    COAP_MSG m;
			    while(twinPeer.Next(m)) {
				    fromTwin.emplace_back(t, m.UriPath);
				    twinPeer.Reply(AnswerTo(m, 205, std::to_string(t)));
			    }
			    return twin.InFlightId == -1;
		    },
		    5, [&] { twin.Drain(8); }, [] {}));
	}
	EXPECT_GE(fromList.size(), 6u) << "status queries every 3 s and keep-alives";
	EXPECT_EQ(fromList, fromTwin);
}

} // namespace
