// The request engine and the receive path against a responder on loopback, with time
// driven by a fake clock.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include "devices/device.h"
#include "net/resolver.h"
#include "tests/devices/device_fixture.h"

namespace {

struct Engine : ENGINE_TEST {
	// Moves the fake clock and runs the device's timers but does not call PollDevice, so a test
	// that has sent a reply must poll for it separately.
	void Second()
	{
		clock.Advance(1);
		dev.Tick();
	}
	// Answers the next request with `payload`.
	COAP_MSG AnswerNext(std::uint32_t code = 205, const std::string& payload = "", int format = 0)
	{
		COAP_MSG req;
		// EXPECT is needed here because the ASSERT macros return without a value and would not
		// compile in a function returning COAP_MSG. If no request is waiting, the test is marked
		// as failed and goes on with a default message.
		EXPECT_TRUE(peer.Next(req));
		peer.Reply(AnswerTo(req, code, payload, format));
		PollDevice();
		return req;
	}
	DEVICE_CTRL& AddCtrl(const std::string& node, int type = 0, int period = 60)
	{
		DEVICE_CTRL& c = dev.AddCtrl();
		c.Cfg.Node = node;
		c.Cfg.Type = type;
		c.Cfg.UpdatePeriod = period;
		c.StatusCountdown = 1000; // no status polls unless a test asks for them
		return c;
	}
};

TEST_F(Engine, TimeoutsRetriesAndGiveUp)
{
	// RetryCnt counts every send, the first included, and the give-up comes one timeout after the
	// last send. With timeout 5 and 3 retries the request goes out at 0, 5 and 10, and the device
	// gives up at 15.
	struct CASE {
		int timeout, retries;
		std::vector<int> sends; // seconds at which the request goes out
		int giveUp;             // second of the give-up, -1 none within the run
	} cases[] = {
	    {5, 3, {0, 5, 10}, 15},
	    {5, 1, {0}, 5},
	    {3, 2, {0, 3}, 6},
	    {2, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, -1}, // 0: resent without end
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.timeout << "/" << c.retries);
		// A new shell for every case starts its line counts from zero, so one case's give-up line
		// cannot satisfy the next.
		RECORDING_SHELL local;
		DEVICE d(clock);
		AimAt(d, peer);
		// Far longer than the 20-second run, so no keep-alive mixes with the resends being
		// counted.
		d.Cfg.PollingPeriod = 1000;
		d.Cfg.RespTimeout = c.timeout;
		d.Cfg.RetryCnt = c.retries;
		d.Start();
		std::vector<int> sends;
		int giveUp = -1;
		int firstId = -1;
		// Second 0 looks at what Start() sent before the clock moves. Draining in every round is
		// what ties a datagram to its second.
		for(int t = 0; t <= 20; t++) {
			if(t > 0) {
				clock.Advance(1);
				d.Tick();
			}
			for(const COAP_MSG& m : peer.Drain()) {
				sends.push_back(t);
				if(firstId < 0)
					firstId = m.Id;
				EXPECT_EQ(m.Id, firstId) << "a resend keeps its id";
			}
			if(giveUp < 0 && d.Offline)
				giveUp = t;
		}
		EXPECT_EQ(sends, c.sends);
		EXPECT_EQ(giveUp, c.giveUp);
		EXPECT_EQ(local.Count("Device [127.0.0.1] has not responded at all"), c.giveUp < 0 ? 0 : 1);
		if(c.giveUp >= 0) {
			EXPECT_EQ(d.Skt.Handle, -1) << "an offline device closes its socket";
			EXPECT_EQ(local.Updates, std::vector<int>{0});
		}
	}
}

TEST_F(Engine, HostNameLookUpDoesNotBlockTheRequest)
{
	DNS_CACHE cache(clock);
	// The fake resolver knows an IPv4 address for any name and returns an empty list for other
	// families, so the test needs no real DNS.
	HOST_LOOKUPS lookups(cache, [](const std::string&, int family) {
		return family == AF_INET ? std::vector<std::vector<std::uint8_t>>{{127, 0, 0, 1}}
		                         : std::vector<std::vector<std::uint8_t>>{};
	});
	dev.Cfg.IpAdr = "lamp.test";
	dev.Skt.Lookups = &lookups;
	dev.Start();
	EXPECT_EQ(dev.InFlightId, -1) << "not sent while the name is looked up";
	// Until the address is known the request stays at the head of the queue, and DrainPending
	// marks that the queue has to be tried again.
	EXPECT_EQ(dev.Queue.size(), 1u);
	EXPECT_TRUE(dev.DrainPending);
	// The lookup must have ended before the clock moves. Otherwise the single tick below might
	// still find no address and the test would depend on timing.
	lookups.Wait();
	Second();
	COAP_MSG req;
	ASSERT_TRUE(peer.Next(req));
	EXPECT_EQ(req.UriPath, "/.well-known/core");
	EXPECT_TRUE(dev.Queue.empty());
	peer.Reply(AnswerTo(req, 205, "</x>", 40));
	PollDevice();
	EXPECT_EQ(dev.LinkText, "</x>");
}

TEST_F(Engine, OfflineAndBackOnline)
{
	// One send and a one-second timeout: a single unanswered second is enough to take the device
	// offline.
	dev.Cfg.RespTimeout = 1;
	dev.Cfg.RetryCnt = 1;
	dev.Start();
	AnswerNext(205, "</a>", 40);
	// Having received something once decides the wording of the later report: "has stopped
	// responding" here, against "has not responded at all" for a device that was silent from the
	// start.
	EXPECT_EQ(dev.RecvCnt, 1);
	dev.KeepAlive();
	// Takes the keep-alive off the responder's socket without answering it, which leaves the
	// device to time out.
	ASSERT_EQ(peer.Drain().size(), 1u);
	Second();
	EXPECT_TRUE(dev.Offline);
	EXPECT_TRUE(shell.Has("Device [127.0.0.1] has stopped responding"));
	dev.KeepAlive();
	Second();
	EXPECT_EQ(shell.Count("Device [127.0.0.1] has stopped responding"), 1) << "reported once";
	// The keep-alive reopened the socket, but its answer comes after the give-up: that
	// exchange is over, and a late answer is dropped like a stranger's.
	AnswerNext();
	EXPECT_TRUE(dev.Offline);
	// The late answer is counted as dropped and does not clear Offline, because no exchange is
	// awaiting its id and token any more.
	EXPECT_EQ(dev.DroppedCnt, 1);
	// The answer to the next keep-alive brings the device back.
	dev.KeepAlive();
	AnswerNext();
	EXPECT_FALSE(dev.Offline);
	EXPECT_TRUE(shell.Has("Device is responding again"));
	COAP_MSG again;
	ASSERT_TRUE(peer.Next(again));
	EXPECT_EQ(again.UriPath, "/.well-known/core") << "the resource list is asked for again";
}

TEST_F(Engine, QueueOverflowIsLoggedOncePerFilling)
{
	dev.Start(); // the resource request is awaited
	// The resource request is in flight, so the keep-alives pile up behind it: 100 fill the queue
	// and the last 5 are refused, yet they share one log line.
	for(int i = 0; i < 105; i++)
		dev.KeepAlive();
	EXPECT_EQ(dev.Queue.size(), DEVICE::kMaxQueue);
	const std::string line = "Device [127.0.0.1] ignored request";
	EXPECT_EQ(shell.Count(line), 1);
	// One answer for the request in flight and 100 for the queued ones. Every answer lets the next
	// queued request go out.
	for(int i = 0; i < 101; i++)
		AnswerNext();
	EXPECT_TRUE(dev.Queue.empty());
	// With nothing in flight the first keep-alive is sent at once, the next 100 fill the queue and
	// the last one overflows, which is the smallest number that logs again.
	for(int i = 0; i < 102; i++)
		dev.KeepAlive();
	EXPECT_EQ(shell.Count(line), 2) << "a new overflow after the queue emptied";
}

TEST_F(Engine, KeepAliveWaitsForTheAwaitedRequestAndStopsWithTheDevice)
{
	dev.Cfg.PollingPeriod = 10;
	// Longer than the 12 silent seconds below, so that a resend of the resource request cannot
	// appear in the drain that is expected to be empty.
	dev.Cfg.RespTimeout = 20;
	dev.Start();
	peer.Drain();
	for(int t = 1; t <= 12; t++)
		Second();
	EXPECT_TRUE(peer.Drain().empty()) << "the resource request is still awaited";
	// Answer by hand (the request was drained above).
	COAP_MSG ack;
	ack.Init(kCoapAck, 205, dev.InFlightId);
	ack.Token = dev.InFlightToken;
	peer.Reply(ack);
	PollDevice();
	EXPECT_EQ(dev.InFlightId, -1);
	// The polling period of 10 seconds ran out while the resource request was awaited, so the
	// keep-alive is overdue and leaves on the first tick after the answer.
	Second();
	auto sent = peer.Drain();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].UriPath, "") << "the keep-alive is a GET without a path";
	AnswerTo(sent[0], 205, "");
	peer.Reply(AnswerTo(sent[0], 205, ""));
	PollDevice();
	dev.Stop();
	// Three polling periods, so a keep-alive timer left running by Stop() would show up.
	for(int t = 0; t < 30; t++)
		Second();
	EXPECT_TRUE(peer.Drain().empty()) << "a stopped device sends no keep-alive";
}

TEST_F(Engine, RoundRobinStatusPolling)
{
	int first = AddCtrl("/a").ID;
	AddCtrl("/b");
	AddCtrl("/c");
	dev.Ctrls[0].StatusCountdown = 0;
	dev.Ctrls[1].StatusCountdown = 2;
	dev.Ctrls[2].StatusCountdown = 1;
	dev.Start();
	AnswerNext(205, "", 40);
	// The turn passes to the controls after CurCtrl. From /a, the countdown of /b falls from 2 to
	// 1 and is not due, while that of /c falls from 1 to 0, so /c is asked even though /a started
	// at 0.
	dev.CurCtrl = first;
	Second();
	EXPECT_EQ(dev.Ctrls[1].StatusCountdown, 1);
	COAP_MSG q;
	ASSERT_TRUE(peer.Next(q));
	EXPECT_EQ(q.UriPath, "/c");
	EXPECT_EQ(dev.Ctrls[2].StatusCountdown, 60) << "restarted at the update period";
}

TEST_F(Engine, AnswersFromElsewhereAreIgnored)
{
	struct CASE {
		// The first spoofer shares the responder's address but has a port of its own. The second
		// differs in the address too, so both parts of the source get checked.
		const char* name;
		const char* address;
	} cases[] = {{"other port", "127.0.0.1"}, {"other address", "127.0.0.2"}};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE d(clock);
		AimAt(d, peer);
		d.Start();
		COAP_MSG req;
		ASSERT_TRUE(peer.Next(req));
		SOCK_ADDR local;
		local.Len = sizeof local.Storage;
		// The spoofer has to aim at the device's own port, which is read back from the open
		// socket.
		getsockname(d.Skt.Handle, reinterpret_cast<sockaddr*>(&local.Storage), &local.Len);
		RESPONDER spoofer(c.address);
		// The forged answer copies the id and token of the real request, which leaves its source
		// as the sole reason to refuse it.
		std::string bytes = CoapEncode(AnswerTo(req, 205, "</evil>", 40));
		std::string to = "127.0.0.1";
		ASSERT_TRUE(spoofer.Skt.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &to,
		                               local.Port(), 0));
		for(int i = 0; i < 4; i++)
			d.Poll();
		EXPECT_EQ(d.InFlightId, req.Id) << "still awaiting the real answer";
		EXPECT_EQ(d.RecvCnt, 0);
		EXPECT_TRUE(d.LinkText.empty());
	}
}

TEST_F(Engine, NotificationsAreAcknowledgedAndStrangersReset)
{
	// An update period of -1 asks for observation instead of polling. The registration follows
	// once the resource list shows the node with the obs attribute.
	DEVICE_CTRL& c = AddCtrl("/time", 0, -1);
	dev.Start();
	AnswerNext(205, "</time>;obs", 40);
	COAP_MSG reg;
	ASSERT_TRUE(peer.Next(reg)) << "observe registration";
	EXPECT_TRUE(reg.HasObserve);
	ASSERT_EQ(reg.Token.size(), 8u);
	EXPECT_EQ(reg.Token, c.ObsToken);
	peer.Reply(AnswerTo(reg, 205, "12"));
	PollDevice();

	struct CASE {
		std::uint8_t type;
		std::string token;
		std::uint8_t replyType; // 255: no reply
		std::string value;
	} cases[] = {
	    {kCoapNon, c.ObsToken, 255, "13"},
	    {kCoapCon, c.ObsToken, kCoapAck, "14"},
	    {kCoapCon, "zz", kCoapRst, "14"},
	    {kCoapNon, "zz", 255, "14"},
	};
	int id = 500;
	for(const auto& k : cases) {
		// The trace shows the id before it is incremented: a failure under 500 concerns message
		// 501.
		SCOPED_TRACE(id);
		COAP_MSG n;
		n.Init(k.type, 205, ++id);
		n.Token = k.token;
		// The stranger's confirmable message carries 99 while 14 is still expected, which proves
		// that a payload with an unknown token does not reach the control.
		n.Payload = k.type == kCoapCon && k.token == "zz" ? "99" : k.value;
		peer.Reply(n);
		PollDevice();
		EXPECT_EQ(dev.Ctrls[0].ValueText, k.value);
		COAP_MSG r;
		if(k.replyType == 255)
			EXPECT_FALSE(peer.Next(r));
		else {
			ASSERT_TRUE(peer.Next(r));
			EXPECT_EQ(r.Type, k.replyType);
			EXPECT_EQ(r.Code, 0u) << "empty ACK or RST";
			EXPECT_EQ(r.Id, id);
			// In CoAP an empty message has code 0 and carries no token, so the sender matches the
			// reply by its id alone.
			EXPECT_TRUE(r.Token.empty());
		}
	}
}

// A command answered by an empty 2.04 is read back by one status query: in the next second
// for a polled control; for an observed one only when its device sends no notification (it
// restarted and forgot the observation), one second later. A notification puts it off.
TEST_F(Engine, EmptyCommandAnswerIsReadBackOnceUnlessNotified)
{
	struct CASE {
		const char* name;
		int period;
		bool notified;
		int querySecond; // the second after the answer at which the status query goes out, 0 none
	} cases[] = {
	    {"polled", 60, false, 1},
	    {"observed, notified", -1, true, 0},
	    {"observed, silent", -1, false, 2},
	};
	for(const CASE& k : cases) {
		SCOPED_TRACE(k.name);
		DEVICE d(clock);
		AimAt(d, peer);
		d.Cfg.PollingPeriod = 1000;
		DEVICE_CTRL& c = d.AddCtrl();
		c.Cfg.Node = "/lamp";
		c.Cfg.Type = 4;
		c.Cfg.UpdatePeriod = k.period;
		c.StatusCountdown = 1000;
		d.Start();
		// This test builds a device for every case, so it polls that device itself and does not
		// use the fixture's helpers for dev.
		auto settle = [&] {
			for(int i = 0; i < 8; i++)
				d.Poll();
		};
		auto answer = [&](std::uint32_t code, const std::string& payload, int format = 0) {
			COAP_MSG req;
			EXPECT_TRUE(peer.Next(req));
			peer.Reply(AnswerTo(req, code, payload, format));
			settle();
			return req;
		};
		answer(205, "</lamp>;obs", 40);
		if(k.period == -1) {
			EXPECT_TRUE(answer(205, "off").HasObserve) << "registration";
		}
		d.SendCommand("on", 0, kCmdRule, 0, -1);
		EXPECT_EQ(answer(204, "").Code, kCoapPut);
		if(k.notified) {
			COAP_MSG n;
			// A non-confirmable notification draws no ACK. A confirmable one would put an ACK
			// among the datagrams drained below, where just GET requests are expected.
			n.Init(kCoapNon, 205, 900);
			n.Token = c.ObsToken;
			n.Payload = "on";
			peer.Reply(n);
			settle();
			EXPECT_EQ(d.Ctrls[0].ValueText, "on");
		}
		std::vector<int> queries;
		for(int t = 1; t <= 5; t++) {
			clock.Advance(1);
			d.Tick();
			for(const COAP_MSG& m : peer.Drain()) {
				EXPECT_EQ(m.Code, kCoapGet);
				EXPECT_EQ(m.UriPath, "/lamp");
				queries.push_back(t);
				peer.Reply(AnswerTo(m, 205, "on"));
				settle();
			}
		}
		EXPECT_EQ(queries, k.querySecond ? std::vector<int>{k.querySecond} : std::vector<int>{});
		// All cases end switched on, whether the state was learned from the notification or from
		// the status query.
		EXPECT_EQ(d.Ctrls[0].State, 1);
	}
}

TEST_F(Engine, ErrorAnswersAreLoggedOncePerRun)
{
	dev.Start();
	AnswerNext(205, "", 40);
	const std::string line = "Device received error response 4.04 Not Found";
	// The first 404 is logged and the second belongs to the same run. The 205 ends that run, so
	// the last 404 is logged again, making two lines.
	for(std::uint32_t code : {404u, 404u, 205u, 404u}) {
		dev.KeepAlive();
		AnswerNext(code);
	}
	EXPECT_EQ(shell.Count(line), 2);
}

TEST_F(Engine, Block2TransferIsJoinedInOrder)
{
	AddCtrl("/big", 0, 60);
	dev.Start();
	AnswerNext(205, "", 40);
	dev.QueryStatus(0);
	// Two full 16-byte blocks and a short last one. The device has to ask for offsets 16 and 32
	// itself and join 34 bytes.
	const std::string parts[] = {std::string(16, 'a'), std::string(16, 'b'), "42"};
	std::vector<int> ids;
	for(int i = 0; i < 3; i++) {
		COAP_MSG req;
		ASSERT_TRUE(peer.Next(req)) << i;
		EXPECT_EQ(req.UriPath, "/big");
		if(i > 0) {
			EXPECT_TRUE(req.Block2.Has);
			EXPECT_EQ(req.Block2.Offset, 16u * i);
			EXPECT_EQ(req.Block2.Size, 16u);
		}
		ids.push_back(req.Id);
		COAP_MSG ans = AnswerTo(req, 205, parts[i]);
		// The more flag is set on the first two blocks and clear on the last, which is what
		// completes the transfer.
		ans.SetBlock2(16 * i, 16, i < 2);
		peer.Reply(ans);
		PollDevice();
	}
	EXPECT_NE(ids[0], ids[1]);
	EXPECT_NE(ids[1], ids[2]);
	EXPECT_EQ(dev.Ctrls[0].ValueText, parts[0] + parts[1] + "42");

	// A block that does not continue where the last one ended ends the transfer.
	dev.QueryStatus(0);
	COAP_MSG req;
	ASSERT_TRUE(peer.Next(req));
	COAP_MSG ans = AnswerTo(req, 205, std::string(16, 'c'));
	ans.SetBlock2(0, 16, true);
	peer.Reply(ans);
	PollDevice();
	ASSERT_TRUE(peer.Next(req));
	ans = AnswerTo(req, 205, "dddd");
	// After one 16-byte block the next must start at 16. Offset 32 leaves a gap, so the partial
	// body is thrown away and the control keeps its earlier value.
	ans.SetBlock2(32, 16, false);
	peer.Reply(ans);
	PollDevice();
	EXPECT_EQ(dev.Ctrls[0].ValueText, parts[0] + parts[1] + "42");
	EXPECT_TRUE(dev.Block2Buf.empty());
	EXPECT_EQ(dev.ReqType, kReqIdle);

	// A body may not grow past 1 MiB.
	dev.QueryStatus(0);
	ASSERT_TRUE(peer.Next(req));
	// Fills the buffer to its limit directly, which spares the test a full transfer.
	dev.Block2Buf.assign(DEVICE::kMaxBlock2, 'x');
	ans = AnswerTo(req, 205, std::string(1024, 'y'));
	// The offset equals the length already buffered, so the block is in sequence and the size
	// limit alone can refuse it.
	ans.SetBlock2(DEVICE::kMaxBlock2, 1024, true);
	peer.Reply(ans);
	PollDevice();
	EXPECT_TRUE(dev.Block2Buf.empty());
	EXPECT_FALSE(peer.Next(req)) << "no request for a further block";
	EXPECT_EQ(dev.Ctrls[0].ValueText, parts[0] + parts[1] + "42");
}

TEST_F(Engine, SeparateResponseIsMatchedByToken)
{
	std::string result;
	dev.OnQueryResult = [&](const std::string& t) { result = t; };
	dev.Start();
	AnswerNext(205, "", 40);
	dev.Query("async", "2");
	COAP_MSG req;
	ASSERT_TRUE(peer.Next(req));
	COAP_MSG empty;
	// An empty ACK confirms receipt but holds no result: it stops the resends while the exchange
	// stays open for the real response.
	empty.Init(kCoapAck, 0, req.Id);
	peer.Reply(empty);
	PollDevice();
	for(int t = 0; t < 10; t++)
		Second();
	EXPECT_TRUE(peer.Drain().empty()) << "acknowledged: no resend";
	COAP_MSG late;
	// The separate response has an id of its own, so the token is its one link to the query. Being
	// confirmable, it must be acknowledged under id 777.
	late.Init(kCoapCon, 205, 777);
	late.Token = req.Token;
	late.Payload = "done";
	peer.Reply(late);
	PollDevice();
	EXPECT_EQ(result, "done");
	COAP_MSG ack;
	ASSERT_TRUE(peer.Next(ack));
	EXPECT_EQ(ack.Type, kCoapAck);
	EXPECT_EQ(ack.Id, 777);
	EXPECT_EQ(dev.InFlightId, -1);
}

TEST_F(Engine, RemovingAControlNeverRedirectsARestore)
{
	AddCtrl("/a", 4);
	AddCtrl("/b", 4);
	AddCtrl("/c", 4);
	dev.Start();
	AnswerNext(205, "", 40);
	dev.SendCommand("on", 2, kCmdManual, 5, 0);
	AnswerNext(204, "on");
	dev.SendCommand("on", 1, kCmdManual, 5, 0);
	AnswerNext(204, "on");
	dev.RemoveCtrl(1); // /b goes, with its restore; /c moves into its place
	// HasRestore takes a control's ID, whereas SendCommand and RemoveCtrl take its index. An ID
	// stays with its control when the indexes shift.
	EXPECT_FALSE(dev.HasRestore(2));
	// Both commands were sent in the same fake second with a duration of 5, so a surviving restore
	// of /b would fall due now too. The single PUT to /c shows that it went with its control.
	for(int t = 0; t < 5; t++)
		Second();
	std::vector<COAP_MSG> sent = peer.Drain();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].UriPath, "/c");
	EXPECT_EQ(sent[0].Code, kCoapPut);
	EXPECT_EQ(sent[0].Payload, "off");
	EXPECT_TRUE(shell.Has("Manual control command on sent to [127.0.0.1] </c> restore due in 5 seconds"));
	EXPECT_TRUE(shell.Has("Manual control command off sent to [127.0.0.1] </c>"));
}

TEST_F(Engine, CommandWithoutDurationCancelsTheRestore)
{
	AddCtrl("/a", 4);
	// With command logging off the restore must still be scheduled and sent; it may not depend on
	// the log line being written.
	dev.Cfg.LoggingLevel = 0;
	dev.Start();
	AnswerNext(205, "", 40);
	dev.SendCommand("ON", 0, kCmdRule, 3, 0);
	AnswerNext(204, "on");
	EXPECT_TRUE(dev.HasRestore(dev.Ctrls[0].ID));
	// A duration of 0 means the new state is to last, so the pending switch-back from the earlier
	// command is dropped.
	dev.SendCommand("off", 0, kCmdRule, 0, 0);
	AnswerNext(204, "off");
	EXPECT_FALSE(dev.HasRestore(dev.Ctrls[0].ID));
	dev.SendCommand("ON", 0, kCmdManual, 3, 0);
	AnswerNext(204, "on");
	for(int t = 0; t < 3; t++)
		Second();
	COAP_MSG restore;
	ASSERT_TRUE(peer.Next(restore)) << "restored even though nothing is logged";
	EXPECT_EQ(restore.Payload, "off");
	for(const auto& l : shell.Lines)
		EXPECT_NE(l.Type, "Command");
}

// DTLS sessions that fail their handshake with alert 115 (RFC 4279 unknown_psk_identity)
// as soon as the peer answers anything.
struct REFUSING_PEER : DTLS_PEER {
	int fd;
	sockaddr_storage to;
	socklen_t toLen;
	int mode = kConnecting;
	int alert = 0;
	REFUSING_PEER(int f, const sockaddr_storage& t, socklen_t l) : fd(f), to(t), toLen(l) {}
	int Mode() const override { return mode; }
	int Alert() const override { return alert; }
	void Feed(const std::uint8_t* d, size_t) override
	{
		if(d)
			alert = 115;
	}
	size_t Unread() const override { return 0; }
	bool Tick() override { return true; }
	// Sends the greeting while no alert is set, then returns false once Feed() has seen bytes,
	// which ends the session.
	bool Handshake() override
	{
		if(alert == 0) // the first flight
			sendto(fd, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&to), toLen);
		return alert == 0;
	}
	int RecvData(std::uint8_t*, size_t) override { return -1; }
	int WriteData(const std::uint8_t*, size_t) override { return -1; }
};
struct REFUSING_FACTORY : DTLS_PEER_FACTORY {
	std::vector<std::string> ids;
	std::unique_ptr<DTLS_PEER> NewClient(int fd, const sockaddr_storage& to, socklen_t len, const DTLS_KEYS& k) override
	{
		// Records the identity of every client session in order, so a test can see which key each
		// handshake started with.
		ids.push_back(k.PskId);
		return std::make_unique<REFUSING_PEER>(fd, to, len);
	}
	bool Admit(int, const sockaddr_storage&, socklen_t, const std::uint8_t*, size_t) override { return true; }
	std::unique_ptr<DTLS_PEER> NewServer(int fd, const sockaddr_storage& to, socklen_t len, const DTLS_KEYS&) override
	{
		return std::make_unique<REFUSING_PEER>(fd, to, len);
	}
};

TEST_F(Engine, RefusedGatewayKeyFallsBackOnlyWhenTheDeviceSaysSo)
{
	REFUSING_FACTORY factory;
	SetDtlsFactory(&factory);
	dev.Cfg.Tls = true;
	dev.Cfg.PskId = "user";
	dev.RegPskId = "Device#0001-0042";
	dev.RegPskKey = "issued";
	dev.Start();
	// The issued identity takes precedence over the configured one while it is present.
	ASSERT_EQ(factory.ids, std::vector<std::string>{"Device#0001-0042"});
	auto sendFrom = [&](SKT& from) {
		SOCK_ADDR local; // the restart opens a new socket
		local.Len = sizeof local.Storage;
		getsockname(dev.Skt.Handle, reinterpret_cast<sockaddr*>(&local.Storage), &local.Len);
		std::string to = "127.0.0.1";
		// One byte is enough, because the fake session fails on any data that reaches it.
		ASSERT_TRUE(from.SendTo(reinterpret_cast<const std::uint8_t*>("x"), 1, &to, local.Port(), 0));
		PollDevice();
	};
	RESPONDER stranger;
	sendFrom(stranger.Skt);
	EXPECT_FALSE(shell.Has("Device [127.0.0.1] session encryption key expired")) << "not the device";
	sendFrom(peer.Skt);
	EXPECT_TRUE(shell.Has("Device [127.0.0.1] session encryption key expired"));
	EXPECT_TRUE(dev.RegPskKey.empty()) << "the expired key is dropped";
	EXPECT_TRUE(dev.RegPskId.empty());
	// Dropping the key is saved, so that it does not come back with the stored settings.
	EXPECT_EQ(shell.Saves, 1);
	EXPECT_EQ(factory.ids.back(), "user") << "the new session uses the configured identity";
	// The configured identity refused as well: nothing left to drop, no restart loop.
	sendFrom(peer.Skt);
	EXPECT_EQ(shell.Count("Device [127.0.0.1] session encryption key expired"), 1);
	// One start from the test and one restart after the issued key was dropped. The second refusal
	// adds none.
	EXPECT_EQ(shell.Count("Starting device communication"), 2);
	// The factory is a local object, so the global pointer to it must be cleared before the test
	// returns.
	SetDtlsFactory(nullptr);
}

// A session whose handshake never hears back and gives up after `patience` ticks.
struct SILENT_PEER : DTLS_PEER {
	int ticks = 0;
	int patience;
	explicit SILENT_PEER(int p) : patience(p) {}
	int Mode() const override { return kConnecting; }
	int Alert() const override { return 0; }
	void Feed(const std::uint8_t*, size_t) override {}
	size_t Unread() const override { return 0; }
	// With a patience of 5 the first four calls return true and the fifth returns false, which
	// reports the give-up.
	bool Tick() override { return ++ticks < patience; }
	bool Handshake() override { return true; }
	int RecvData(std::uint8_t*, size_t) override { return -1; }
	int WriteData(const std::uint8_t*, size_t) override { return -1; }
};
struct SILENT_FACTORY : DTLS_PEER_FACTORY {
	int made = 0;
	std::unique_ptr<DTLS_PEER> NewClient(int, const sockaddr_storage&, socklen_t, const DTLS_KEYS&) override
	{
		made++;
		return std::make_unique<SILENT_PEER>(5);
	}
	bool Admit(int, const sockaddr_storage&, socklen_t, const std::uint8_t*, size_t) override { return false; }
	std::unique_ptr<DTLS_PEER> NewServer(int, const sockaddr_storage&, socklen_t, const DTLS_KEYS&) override
	{
		return nullptr;
	}
};

TEST_F(Engine, HandshakeThatGivesUpTakesTheDeviceOffline)
{
	SILENT_FACTORY factory;
	SetDtlsFactory(&factory);
	dev.Cfg.Tls = true;
	dev.Cfg.PskId = "user";
	dev.Cfg.PskKey = "secret";
	dev.Start();
	// Four ticks stay within the patience of 5; the one after them ends the handshake.
	for(int i = 0; i < 4; i++)
		Second();
	EXPECT_FALSE(dev.Offline) << "the handshake is still trying";
	Second();
	EXPECT_TRUE(dev.Offline);
	EXPECT_EQ(shell.Count("Device [127.0.0.1] has not responded at all"), 1);
	// The request still waits and a new handshake starts for it; the device stays offline
	// and is not reported again.
	for(int i = 0; i < 10; i++)
		Second();
	// A lower bound, because the exact number of handshakes depends on how soon a new one follows
	// a failed one.
	EXPECT_GE(factory.made, 2);
	EXPECT_EQ(shell.Count("Device [127.0.0.1] has not responded at all"), 1);
	SetDtlsFactory(nullptr);
}

} // namespace
