// The local resource server's answers, seen from a plain UDP socket on the loopback: what
// a request gets back (or not), the cap on observers and the end of an observation by a
// Reset.

#include "coap/coap_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Client and server take turns in the test's own code: a request sent with Send is served while
// Receive or WaitUntil polls the server, so each Send has to be followed by one of them. Both
// tests address resources by index, which depends on the order of the AddResource calls.
class CoapServerAnswers : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The port is fixed, so the address keeps concurrent test processes apart. The third octet
		// stays within 1 to 250: process 1234 gives 234 + 1, hence 127.84.235.1.
		address = "127.84." + std::to_string(getpid() % 250 + 1) + ".1";
		server.Ip4Address = address;
		server.AddResource("temp", "/a", "sensor", "Cel", 21.5, 1.0, true);
		server.AddResource("switch", "/b", "actuator", "", "0", 0.0, true);
		ASSERT_TRUE(server.Open());
		// Left unbound: the first sendto picks a port, and keeping this one socket makes every
		// request of a test come from the same endpoint.
		fd = socket(AF_INET, SOCK_DGRAM, 0);
		ASSERT_GE(fd, 0);
	}
	void TearDown() override
	{
		// TearDown also runs when an assertion in SetUp failed, and fd is then still -1 if the
		// socket was never opened.
		if(fd >= 0)
			close(fd);
	}

	void Send(const COAP_MSG& m)
	{
		const std::string wire = CoapEncode(m);
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_port = htons(5683);
		inet_pton(AF_INET, address.c_str(), &to.sin_addr);
		// A failed assertion leaves only this helper; the calling test goes on.
		ASSERT_EQ(sendto(fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
		          static_cast<ssize_t>(wire.size()));
	}

	// The next datagram for the client within `wait` while the server is polled; none when
	// nothing came.
	std::optional<COAP_MSG> Receive(std::chrono::milliseconds wait = 500ms)
	{
		std::optional<COAP_MSG> got;
		WaitUntil(
		    [&] {
			    pollfd p{fd, POLLIN, 0};
			    // The zero timeout returns at once, so that WaitUntil gets to poll the server
			    // between checks.
			    if(poll(&p, 1, 0) != 1)
				    return false;
			    char buf[2048];
			    const ssize_t n = recv(fd, buf, sizeof buf, 0);
			    COAP_MSG m;
			    // A datagram that does not decode ends the wait too, with `got` left empty.
			    if(n > 0 && CoapDecode(m, buf, static_cast<size_t>(n)) > 0)
				    got = m;
			    return true;
		    },
		    wait, [&] { server.Poll(); }, 1ms);
		return got;
	}

	static COAP_MSG Request(std::uint8_t type, std::uint32_t code, int id, const char* path,
	                        const std::string& token = "tk")
	{
		COAP_MSG m;
		m.Init(type, code, id, path);
		m.Token = token;
		return m;
	}

	std::string address;
	COAP_SERVER server;
	int fd = -1;
};

TEST_F(CoapServerAnswers, EachRequestGetsTheAnswerOfItsKind)
{
	// For a case with `answered` false, the type, code and payload are not looked at.
	struct CASE {
		const char* name;
		COAP_MSG request;
		bool answered;
		std::uint8_t type;
		std::uint32_t code;
		std::string payload;
	};
	COAP_MSG put = Request(kCoapCon, kCoapPut, 7, "/b");
	put.Payload = "on";
	COAP_MSG nonPut = Request(kCoapNon, kCoapPut, 8, "/b");
	nonPut.Payload = "active";
	COAP_MSG json = Request(kCoapCon, kCoapPut, 9, "/a");
	json.Format = 110;
	json.Payload = R"([{"n":"a","v":25}])";
	// The cases share one server and run in order: both GETs of /a expect 21.5 and so must come
	// before the SenML PUT that changes it to 25.
	const CASE cases[] = {
	    {"discovery", Request(kCoapCon, kCoapGet, 1, "/.well-known/core"), true, kCoapAck, 205,
	     R"(</a>;rt="temp";if="sensor";obs,</b>;rt="switch";if="actuator";obs)"},
	    {"GET of a resource reads its value", Request(kCoapCon, kCoapGet, 2, "/a"), true, kCoapAck, 205, "21.5"},
	    {"non-confirmable GET answered non-confirmable", Request(kCoapNon, kCoapGet, 3, "/a"), true, kCoapNon, 205,
	     "21.5"},
	    {"unknown path: an empty acknowledgement", Request(kCoapCon, kCoapGet, 4, "/nowhere"), true, kCoapAck, 205, ""},
	    {"unknown path, non-confirmable: no answer", Request(kCoapNon, kCoapGet, 5, "/nowhere"), false, 0, 0, ""},
	    {"PUT on stands for 1", put, true, kCoapAck, 205, "1"},
	    {"non-confirmable PUT is never acknowledged", nonPut, true, kCoapNon, 205, "1"},
	    {"a SenML value", json, true, kCoapAck, 205, "25"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		Send(c.request);
		// Silence can only be shown by waiting the full time, so that wait is short; an expected
		// answer ends its longer one early.
		const std::optional<COAP_MSG> answer = Receive(c.answered ? 2000ms : 200ms);
		ASSERT_EQ(answer.has_value(), c.answered);
		if(!answer)
			continue;
		EXPECT_EQ(answer->Type, c.type);
		EXPECT_EQ(answer->Code, c.code);
		EXPECT_EQ(answer->Payload, c.payload);
		// Only an acknowledgement repeats the request's id; a non-confirmable answer is matched by
		// its token.
		if(c.type == kCoapAck) {
			EXPECT_EQ(answer->Id, c.request.Id);
		}
		if(!c.payload.empty()) {
			EXPECT_EQ(answer->Token, c.request.Token);
		}
	}
	EXPECT_EQ(server.Resources[1].Value, "1");
	EXPECT_EQ(server.Resources[0].Value, "25");
}

TEST_F(CoapServerAnswers, ObserversAreCappedAndAResetToANotificationEndsOne)
{
	// One resource more than the cap, each with its own path, so the last registration is the one
	// turned down.
	for(int i = 0; i <= static_cast<int>(COAP_SERVER::kMaxObservers); ++i)
		server.AddResource("r", "/r" + std::to_string(i), "sensor", "", "0", 1.0, true);
	std::uint32_t registered = 0;
	for(int i = 0; i <= static_cast<int>(COAP_SERVER::kMaxObservers); ++i) {
		COAP_MSG reg =
		    Request(kCoapCon, kCoapGet, 100 + i, ("/r" + std::to_string(i)).c_str(), "t" + std::to_string(i));
		// Observe 0 in a GET asks to register.
		reg.SetObserve(0);
		Send(reg);
		const std::optional<COAP_MSG> answer = Receive(2000ms);
		ASSERT_TRUE(answer) << i;
		EXPECT_EQ(answer->Code, 205u);
		// Past the cap the request is served as a plain GET: no Observe in the answer.
		EXPECT_EQ(answer->HasObserve, i < static_cast<int>(COAP_SERVER::kMaxObservers)) << i;
		if(i == 0)
			registered = answer->Observe;
	}
	EXPECT_EQ(server.Observers.size(), COAP_SERVER::kMaxObservers);

	// A change of /r0 reaches its observer with a newer Observe number than the
	// registration's; a Reset to that notification ends the observation.
	server.SetValue(2, 5.0); // /r0, after /a and /b
	// The step from 0 to 5 exceeds the threshold of 1.0 set above, so the change is notified
	// without waiting.
	server.Tick();
	const std::optional<COAP_MSG> note = Receive(2000ms);
	ASSERT_TRUE(note);
	EXPECT_EQ(note->Type, kCoapNon);
	EXPECT_EQ(note->Token, "t0");
	EXPECT_EQ(note->Payload, "5");
	EXPECT_TRUE(note->HasObserve);
	EXPECT_GT(note->Observe, registered);
	COAP_MSG reset;
	// The Reset carries no token; the notification's id alone ties it to the observation.
	reset.Init(kCoapRst, 0, note->Id);
	Send(reset);
	EXPECT_TRUE(WaitUntil([&] { return server.Observers.size() == COAP_SERVER::kMaxObservers - 1; }, 2s,
	                      [&] { server.Poll(); }, 1ms));
	// The count alone would also fit if another observer had been removed.
	for(const SERVER_OBSERVER& observer : server.Observers)
		EXPECT_NE(observer.Path, "/r0");
}

} // namespace
