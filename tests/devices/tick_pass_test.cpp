// The per-second pass over the device list: every device steps once a second, last to
// first, and the sockets are read after every device that sent a datagram and at least
// every kTickSlice devices, so an answer never waits behind other devices' requests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

#include "base/json_tree.h"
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

// ---- The wheel: the same steps spread over the second ----

constexpr int kSlots = DEVICE_LIST::kSlotsPerSecond;
constexpr int kFar = 1 << 20; // a countdown that never runs out in a test

// A started, idle device that sends nothing: each step shows as one off its keep-alive
// countdown.
DEVICE* AddQuiet(DEVICE_LIST& list)
{
	DEVICE* d = list.Add();
	d->Cfg.LoggingLevel = 0;
	d->Started = true;
	d->ReqType = kReqIdle;
	d->KeepAliveCountdown = kFar;
	d->AddCtrl().StatusCountdown = kFar;
	return d;
}

int Steps(const DEVICE& d)
{
	return kFar - d.KeepAliveCountdown;
}

// A device in the list, its answers read between the other devices' steps, sends the same
// requests at the same seconds as its twin stepped on its own: stepped with all devices at
// once, or at its own moment of the second (the seconds then count from its first step).
TEST_F(Pass, OrderAndSpacingPerDeviceAreThoseOfTheDeviceItself)
{
	struct CASE {
		const char* what;
		bool wheel;
		int before, after; // quiet neighbours added before and after it
	} cases[] = {
	    {"all devices at once", false, 0, 4},
	    {"spread over the second", true, 7, 4},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		RIG rig(clock);
		DEVICE_LIST& list = rig.list;
		RESPONDER& peer = rig.peer;
		for(int i = 0; i < c.before; i++)
			rig.AddDevice(1, 600);
		DEVICE* inList = rig.AddDevice(3, 3);
		for(int i = 0; i < c.after; i++)
			rig.AddDevice(1, 600); // quiet neighbours: the pass reads sockets between them
		rig.StartAll();
		RESPONDER twinPeer;
		DEVICE twin(clock);
		AimAt(twin, twinPeer);
		twin.Cfg.PollingPeriod = 7;
		inList->Cfg.PollingPeriod = 7;
		for(int k = 0; k < 3; k++) {
			DEVICE_CTRL& ctrl = twin.AddCtrl();
			ctrl.Cfg.Node = "/v" + std::to_string(k);
			ctrl.Cfg.UpdatePeriod = 3;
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
		const std::int64_t slotMs = inList->TickSlot * 1000 / kSlots;
		if(c.wheel) {
			ASSERT_GT(slotMs, 0) << "a device that does not step first";
		}

		std::vector<std::pair<int, std::string>> fromList, fromTwin;
		std::int64_t elapsed = 0; // since the wheel started
		int t = 0;
		auto serve = [&] {
			COAP_MSG m;
			while(peer.Next(m)) {
				EXPECT_EQ(peer.Skt.Addr.Port(), inListPort) << "the neighbours stay quiet";
				fromList.emplace_back(t, m.UriPath);
				peer.Reply(AnswerTo(m, 205, std::to_string(t)));
			}
		};
		auto settle = [&] {
			ASSERT_TRUE(RunUntil(
			    [&] {
				    serve();
				    return inList->InFlightId == -1;
			    },
			    5, [] { ThePollSet().Dispatch(); }, [] {}));
		};
		for(int second = 1; second <= 15; second++) {
			t = second;
			if(!c.wheel) {
				clock.Advance(1);
				list.TickAll([&] {
					ThePollSet().Dispatch();
					serve();
				});
				settle();
			}
			else
				for(int k = 0; k < kSlots; k++) {
					// Its second t runs from its step in the wheel's second t on.
					t = static_cast<int>((elapsed + 1000 - slotMs) / 1000);
					ASSERT_LE(t, second);
					list.TickDue([&] {
						ThePollSet().Dispatch();
						serve();
					});
					settle();
					clock.AdvanceMs(1000 / kSlots);
					elapsed += 1000 / kSlots;
				}
			twin.Tick();
			ASSERT_TRUE(RunUntil(
			    [&] {
				    COAP_MSG m;
				    while(twinPeer.Next(m)) {
					    fromTwin.emplace_back(second, m.UriPath);
					    twinPeer.Reply(AnswerTo(m, 205, std::to_string(second)));
				    }
				    return twin.InFlightId == -1;
			    },
			    5, [&] { twin.Drain(8); }, [] {}));
		}
		EXPECT_GE(fromList.size(), 6u) << "status queries every 3 s and keep-alives";
		EXPECT_EQ(fromList, fromTwin);
	}
}

// Steps a device of slot `slot` has made `elapsed` ms after the wheel started, when every
// second is stepped.
int StepsBy(int slot, std::int64_t elapsed)
{
	std::int64_t offset = slot * 1000 / kSlots;
	return elapsed < offset ? 0 : static_cast<int>((elapsed - offset) / 1000 + 1);
}

TEST_F(Pass, WheelStepsEveryDeviceOnceASecondAtItsOwnMomentAndCatchesUp)
{
	struct CASE {
		const char* what;
		std::vector<std::int64_t> calls; // ms after the wheel started
	};
	auto every = [](std::int64_t from, std::int64_t to, std::int64_t step) {
		std::vector<std::int64_t> v;
		for(std::int64_t t = from; t <= to; t += step)
			v.push_back(t);
		return v;
	};
	std::vector<std::int64_t> blocked = every(0, 500, 10), after = every(5000, 6500, 10);
	blocked.insert(blocked.end(), after.begin(), after.end());
	const CASE cases[] = {
	    {"a call every 10 ms", every(0, 3000, 10)},
	    {"calls at the slots' own moments only", every(0, 3000, 1000 / kSlots)},
	    {"a call once a second", every(0, 4000, 1000)},
	    {"calls 7 ms off the slots", every(0, 3000, 33)},
	    {"the loop blocked for 4.5 s", blocked},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		FAKE_CLOCK wheelClock;
		DEVICE_LIST list(wheelClock);
		std::vector<DEVICE*> devices;
		for(int i = 0; i < 2 * kSlots + 3; i++)
			devices.push_back(AddQuiet(list));
		std::int64_t start = wheelClock.MonotonicMs();
		for(std::int64_t t : c.calls) {
			wheelClock.AdvanceMs(start + t - wheelClock.MonotonicMs());
			std::int64_t wait = list.TickDue();
			for(size_t i = 0; i < devices.size(); i++)
				ASSERT_EQ(Steps(*devices[i]), StepsBy(devices[i]->TickSlot, t)) << "device " << i << " at " << t;
			// The next slot holds devices: it is the next moment at which any steps.
			std::int64_t next = t + 1000;
			for(int k = 0; k < kSlots; k++)
				for(std::int64_t s = t / 1000; s <= t / 1000 + 1; s++)
					if(std::int64_t due = s * 1000 + k * 1000 / kSlots; due > t)
						next = std::min(next, due);
			EXPECT_EQ(t + wait, next) << t;
		}
		EXPECT_EQ(devices[0]->TickSlot, 0);
		EXPECT_EQ(devices[kSlots + 1]->TickSlot, 1) << "joining devices are dealt round the slots";
	}
}

TEST_F(Pass, WheelWakesOnlyForSlotsThatHoldDevicesAndCatchesUpAMinuteAtMost)
{
	FAKE_CLOCK wheelClock;
	DEVICE_LIST list(wheelClock);
	EXPECT_EQ(list.TickDue(), -1) << "nothing to step";
	DEVICE* a = AddQuiet(list);
	DEVICE* b = AddQuiet(list);
	const std::int64_t slotMs = 1000 / kSlots;
	EXPECT_EQ(list.TickDue(), slotMs) << "a steps now, b one slot later";
	EXPECT_EQ(Steps(*a), 1);
	wheelClock.AdvanceMs(slotMs - 1);
	EXPECT_EQ(list.TickDue(), 1);
	EXPECT_EQ(Steps(*b), 0);
	wheelClock.AdvanceMs(1);
	EXPECT_EQ(list.TickDue(), 1000 - slotMs) << "no wake-up for the empty slots";
	EXPECT_EQ(Steps(*b), 1);

	// Held up for far longer than a minute: the last minute is caught up, a second at a
	// time, and from then on the devices step once a second again.
	wheelClock.AdvanceMs(1000 - slotMs + 600'000);
	list.TickDue();
	const int caughtUp = Steps(*a);
	EXPECT_GE(caughtUp, 1 + DEVICE_LIST::kMaxCatchUpSeconds);
	EXPECT_LE(caughtUp, 2 + DEVICE_LIST::kMaxCatchUpSeconds);
	EXPECT_EQ(Steps(*b), caughtUp - 1);
	wheelClock.AdvanceMs(1000);
	list.TickDue();
	EXPECT_EQ(Steps(*a), caughtUp + 1);
	EXPECT_EQ(Steps(*b), caughtUp - 1 + 1);
}

// Devices that join or leave while the wheel turns, also from inside a pass (a dialog's
// nested loop runs in `between`, and it may even load another configuration).
TEST_F(Pass, WheelTakesDevicesThatJoinOrLeaveMidSecond)
{
	enum ACTION { kAdd, kRemove, kRemoveInPass, kLoadShorterInPass };
	struct CASE {
		const char* what;
		ACTION action;
		std::int64_t blockedFrom, blockedTo; // no calls in between (a pass then catches up)
	};
	const CASE cases[] = {
	    {"added half way through a second", kAdd, 0, 0},
	    {"removed half way through a second", kRemove, 0, 0},
	    {"removed by a nested loop during a slot's pass", kRemoveInPass, 0, 0},
	    {"a load during a catching-up pass deletes devices of slots still to come", kLoadShorterInPass, 990, 1990},
	};
	std::vector<std::unique_ptr<RIG>> rigs;
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		RIG& rig = *rigs.emplace_back(std::make_unique<RIG>(clock));
		DEVICE_LIST& list = rig.list;
		// Slot 0 holds, in the order of its walk (last to first): a quiet device, the
		// sender (whose request is followed by a readiness check), another quiet device.
		std::vector<DEVICE*> quiet;
		for(int i = 0; i < kSlots; i++)
			quiet.push_back(AddQuiet(list));
		DEVICE* sender = rig.AddDevice(1, 600);
		for(int i = 1; i < 2 * kSlots; i++)
			quiet.push_back(AddQuiet(list));
		DEVICE* late = quiet[0];
		ASSERT_EQ(sender->TickSlot, 0);
		sender->Start();
		ASSERT_TRUE(RunUntil([&] { return sender->InFlightId == -1; }, 5,
		                     [&] {
			                     rig.AnswerAll();
			                     ThePollSet().Dispatch();
		                     },
		                     [] {}));
		sender->KeepAliveCountdown = kFar;
		sender->Ctrls[0].StatusCountdown = 2; // sends at its second step, at 1000 ms
		const int count = list.GetCount();
		DEVICE* joined = nullptr;
		int joinedAt = 0;
		std::function<void()> inPass = [] {};
		if(c.action == kRemoveInPass)
			inPass = [&] {
				if(list.IndexOf(late) >= 0)
					list.Remove(late);
			};
		if(c.action == kLoadShorterInPass)
			inPass = [&] {
				// Keeps the first 2 * kSlots devices; the last kSlots go at once, among them
				// one in every slot that this pass has still to step.
				Json cfg = Json::array();
				for(int i = 0; i < 2 * kSlots; i++)
					cfg.push_back(Json::object());
				if(list.GetCount() > 2 * kSlots) {
					JsonIO in = JsonIO::Reader(cfg);
					list.Jsonize(in);
				}
			};
		std::int64_t start = clock.MonotonicMs();
		for(std::int64_t t = 0; t <= 3000; t += 10) {
			if(t > c.blockedFrom && t < c.blockedTo)
				continue;
			clock.AdvanceMs(start + t - clock.MonotonicMs());
			if(t == 1500 && c.action == kAdd) {
				joined = AddQuiet(list);
				joinedAt = Steps(*joined);
			}
			if(t == 1500 && c.action == kRemove)
				list.Remove(quiet.back());
			list.TickDue([&] {
				ThePollSet().Dispatch();
				if(!rig.AnswerAll("7").empty())
					inPass();
			});
			rig.AnswerAll("7");
			ThePollSet().Dispatch();
		}
		EXPECT_EQ(sender->SentCnt, 2) << "the sender sent its resource request and one status query";
		if(c.action == kAdd) {
			ASSERT_NE(joined, nullptr);
			EXPECT_EQ(joined->TickSlot, (3 * kSlots) % kSlots) << "dealt round the slots";
			EXPECT_EQ(Steps(*joined) - joinedAt, StepsBy(joined->TickSlot, 3000) - StepsBy(joined->TickSlot, 1500))
			    << "stepped at its slot from the next one on";
			EXPECT_EQ(list.GetCount(), count + 1);
		}
		if(c.action == kRemove || c.action == kRemoveInPass) {
			EXPECT_EQ(list.GetCount(), count - 1);
		}
		if(c.action == kRemoveInPass) {
			EXPECT_EQ(list.IndexOf(late), -1);
		}
		if(c.action == kLoadShorterInPass) {
			EXPECT_EQ(list.GetCount(), 2 * kSlots);
		}
		for(int i = 0; i < list.GetCount(); i++) {
			DEVICE* d = list.Get(i);
			if(d != sender && d != joined) {
				EXPECT_EQ(Steps(*d), StepsBy(d->TickSlot, 3000)) << "device " << i << " once a second, none left out";
			}
		}
	}
}

} // namespace
