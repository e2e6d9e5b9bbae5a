// Which datagrams the receive path takes as the device's answers and notifications:
// answers by the awaited request's id and token, notifications only when newer than the
// newest of their observation. Everything else is dropped and counted, without a log line
// and without a trace on the control, against a responder on loopback.

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/sample_file.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Answers : ENGINE_TEST {
	void SetUp() override
	{
		ENGINE_TEST::SetUp();
		dev.Cfg.LoggingLevel = 4; // every datagram taken writes a traffic line
	}
	COAP_MSG NextRequest()
	{
		COAP_MSG req;
		EXPECT_TRUE(peer.Next(req));
		return req;
	}
	void Send(std::uint8_t type, std::uint32_t code, int id, const std::string& token, const std::string& payload)
	{
		COAP_MSG m;
		m.Init(type, code, id);
		m.Token = token;
		m.Payload = payload;
		peer.Reply(m);
	}
};

TEST_F(Answers, OnlyTheAwaitedIdAndTokenAnswerARequest)
{
	std::string result;
	dev.OnQueryResult = [&](const std::string& t) { result = t; };
	dev.Start();
	COAP_MSG list = NextRequest();
	peer.Reply(AnswerTo(list, 205, "", 40));
	PollDevice();
	ASSERT_EQ(dev.InFlightId, -1);

	struct CASE {
		const char* name;
		std::uint8_t type;
		int idOffset; // from the request's id
		int token;    // 0 the request's, 1 another, 2 none
		bool taken;
	};
	const CASE cases[] = {
	    {"wrong token, right id", kCoapAck, 0, 1, false},
	    {"right token, wrong id", kCoapAck, 1, 0, false},
	    {"no token, right id", kCoapAck, 0, 2, false},
	    {"right token and id", kCoapAck, 0, 0, true},
	    {"separate confirmable, right token, another id", kCoapCon, 4321, 0, true},
	    {"separate non-confirmable, right token, another id", kCoapNon, 999, 0, true},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		peer.Drain(); // the acknowledgement of a separate answer
		result.clear();
		dev.Query("q", "");
		COAP_MSG req = NextRequest();
		ASSERT_FALSE(req.Token.empty()) << "every request carries a token";
		const std::string token = c.token == 0 ? req.Token : c.token == 1 ? std::string("\x01\x02\x03\x04") : "";
		const std::int64_t dropped = dev.DroppedCnt;
		const size_t lines = shell.Lines.size();
		Send(c.type, 205, (req.Id + c.idOffset) & 0xFFFF, token, "sent");
		PollDevice();
		if(c.taken) {
			EXPECT_EQ(result, "sent");
			EXPECT_EQ(dev.DroppedCnt, dropped);
			EXPECT_EQ(dev.InFlightId, -1);
			continue;
		}
		EXPECT_EQ(result, "");
		EXPECT_EQ(dev.DroppedCnt, dropped + 1);
		EXPECT_EQ(shell.Lines.size(), lines) << "a dropped answer writes no log line";
		EXPECT_EQ(dev.InFlightId, req.Id) << "the real answer is still awaited";
		peer.Reply(AnswerTo(req, 205, "real"));
		PollDevice();
		EXPECT_EQ(result, "real");
	}
}

// A device that has gone offline gets its answers guessed at by someone who can send from
// its address: none of them brings it back, writes a log line or asks for anything.
TEST_F(Answers, GuessedAnswersLeaveAnOfflineDeviceAlone)
{
	dev.Cfg.RespTimeout = 1;
	dev.Cfg.RetryCnt = 1;
	dev.Start();
	peer.Drain();
	clock.Advance(1);
	dev.Tick();
	ASSERT_TRUE(dev.Offline);
	dev.KeepAlive(); // opens the socket again
	COAP_MSG ping = NextRequest();
	const size_t lines = shell.Lines.size();
	const std::int64_t dropped = dev.DroppedCnt;
	int sent = 0;
	// Every id near the awaited one, the awaited one included, with a wrong token; a few at
	// a time, so that the socket's buffer never overflows.
	for(int from = -96; from <= 96; from += 16) {
		for(int id = from; id < from + 16; id++, sent++)
			Send(kCoapAck, 205, (ping.Id + id) & 0xFFFF, "\x09\x09\x09\x09", "</evil>");
		(void)dev.Drain(64);
	}
	EXPECT_EQ(dev.DroppedCnt, dropped + sent);
	EXPECT_TRUE(dev.Offline);
	EXPECT_EQ(shell.Lines.size(), lines);
	EXPECT_TRUE(dev.LinkText.empty());
	EXPECT_TRUE(peer.Drain().empty()) << "no request, acknowledgement or reset went out";
	peer.Reply(AnswerTo(ping, 205, ""));
	PollDevice();
	EXPECT_FALSE(dev.Offline) << "the real answer still counts";
	EXPECT_TRUE(shell.Has("Device is responding again"));
}

// Notifications of one observation are taken only in order, also into the sample file.
// The registration's answer counts as its first notification (its value is not read).
TEST_F(Answers, OlderNotificationsAreDropped)
{
	TEMP_DIR dir;
	shell.CfgFolder = dir.Path();
	shell.ShowCtrlNode = false;
	DEVICE_CTRL& c = dev.AddCtrl();
	c.Cfg.Name = "T";
	c.Cfg.Node = "/t";
	c.Cfg.StoreData = true;
	c.StatusCountdown = 1000;
	dev.Start();
	peer.Reply(AnswerTo(NextRequest(), 205, "</t>;obs", 40));
	PollDevice();
	auto registered = [&](std::uint32_t seq) {
		COAP_MSG reg = NextRequest();
		ASSERT_TRUE(reg.HasObserve);
		COAP_MSG answer = AnswerTo(reg, 205, "0");
		answer.SetObserve(seq);
		peer.Reply(answer);
		PollDevice();
		ASSERT_EQ(dev.InFlightId, -1);
	};
	registered(10);
	int id = 300;
	auto notify = [&](std::uint8_t type, std::uint32_t seq, const std::string& value) {
		COAP_MSG n;
		n.Init(type, 205, ++id);
		n.Token = dev.Ctrls[0].ObsToken;
		n.SetObserve(seq);
		n.Payload = value;
		peer.Reply(n);
		PollDevice();
	};
	notify(kCoapNon, 1000, "1");
	ASSERT_EQ(dev.Ctrls[0].ValueText, "1");

	const std::int64_t dropped = dev.DroppedCnt;
	const size_t lines = shell.Lines.size();
	int stale = 0;
	for(std::uint32_t seq = 500; seq >= 50; seq -= 50, stale++)
		notify(kCoapNon, seq, std::to_string(seq));
	notify(kCoapCon, 999, "999"); // late, and confirmable: still acknowledged
	const int conId = id;
	notify(kCoapNon, 1000, "1000"); // the same number again: a replay
	stale += 2;
	EXPECT_EQ(dev.Ctrls[0].ValueText, "1");
	EXPECT_EQ(dev.DroppedCnt, dropped + stale);
	EXPECT_EQ(shell.Lines.size(), lines) << "a dropped notification writes no log line";
	std::vector<COAP_MSG> replies = peer.Drain();
	ASSERT_EQ(replies.size(), 1u);
	EXPECT_EQ(replies[0].Type, kCoapAck) << "acknowledged, so that the device keeps the observation";
	EXPECT_EQ(replies[0].Id, conId);

	notify(kCoapNon, 1001, "2");
	EXPECT_EQ(dev.Ctrls[0].ValueText, "2");
	clock.Advance(129); // past the time in which numbers are compared
	notify(kCoapNon, 7, "3");
	EXPECT_EQ(dev.Ctrls[0].ValueText, "3");

	// A new registration starts a new count, below the old one.
	dev.Observe(0);
	registered(2);
	notify(kCoapNon, 3, "4");
	notify(kCoapNon, 1, "5");
	EXPECT_EQ(dev.Ctrls[0].ValueText, "4");

	double hi = 0, lo = 0;
	std::vector<double> values;
	for(const CHART_POINT& p : ReadSamples(dev.Ctrls[0], dev.ID, hi, lo))
		values.push_back(p.Y);
	EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4})) << "only the values taken reach the sample file";
}

} // namespace
