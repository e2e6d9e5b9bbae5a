// Gateway key registration against a gateway stand-in on loopback. The DTLS sessions here
// are clear stand-ins that record the keys each session was given, so the tests see which
// identity and key every session of the device used.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include <sys/socket.h>

#include "base/json_tree.h"
#include "devices/device.h"
#include "security/crypto/secret_store.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A session that is connected at once and carries the datagrams as they are.
class CLEAR_PEER final : public DTLS_PEER {
public:
	// The descriptor is borrowed and not closed here, so the socket has to outlive the peer. The
	// address is copied.
	CLEAR_PEER(int fd, const sockaddr_storage& to, socklen_t len) : fd_(fd), to_(to), toLen_(len) {}
	int Mode() const override { return kConnected; }
	int Alert() const override { return 0; }
	// Keeps the pointer and not the bytes, so the buffer must stay valid until RecvData has run. A
	// null pointer counts as no data, and a second call replaces a datagram not yet read.
	void Feed(const std::uint8_t* data, size_t len) override
	{
		data_ = data;
		len_ = data ? len : 0;
	}
	size_t Unread() const override { return len_; }
	bool Handshake() override { return true; }
	// One call uses up the datagram, even if it does not fit: of 100 bytes read into 60, 60 are
	// returned and 40 are lost. memmove allows `out` to overlap the buffer that was fed, and with
	// nothing to read the result is 0.
	int RecvData(std::uint8_t* out, size_t size) override
	{
		size_t n = std::min(len_, size);
		if(n)
			std::memmove(out, data_, n);
		len_ = 0;
		return static_cast<int>(n);
	}
	int WriteData(const std::uint8_t* data, size_t len) override
	{
		// A failed sendto passes its -1 on to the caller.
		return static_cast<int>(sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to_), toLen_));
	}
	bool Tick() override { return true; }

private:
	int fd_;
	sockaddr_storage to_;
	socklen_t toLen_;
	const std::uint8_t* data_ = nullptr;
	size_t len_ = 0;
};

// Serves the client role only: Admit turns peers away and NewServer returns null. The pairs in
// `sessions` stand in the order in which sessions were opened, so a restart shows as a second
// entry.
struct CLEAR_FACTORY final : DTLS_PEER_FACTORY {
	std::vector<std::pair<std::string, std::string>> sessions; // identity, key of each client session
	std::unique_ptr<DTLS_PEER> NewClient(int fd, const sockaddr_storage& to, socklen_t len, const DTLS_KEYS& k) override
	{
		sessions.emplace_back(k.PskId, k.PskKey);
		return std::make_unique<CLEAR_PEER>(fd, to, len);
	}
	bool Admit(int, const sockaddr_storage&, socklen_t, const std::uint8_t*, size_t) override { return false; }
	std::unique_ptr<DTLS_PEER> NewServer(int, const sockaddr_storage&, socklen_t, const DTLS_KEYS&) override
	{
		return nullptr;
	}
};

// The first link is the node the lamp controls use, the second the resource that triggers
// registration.
constexpr const char* kLinks = "</15001/65536>;ct=0,</15011/9063>;ct=0,</15011/15012>";
// CoAP's content format number for application/link-format.
constexpr int kLinkFormat = 40;
constexpr const char* kIssuedKey = "ZfX2Lq8kTq1vW9eR";

struct Gateway : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	RESPONDER gw;
	CLEAR_FACTORY dtls;
	TEMP_DIR dir;

	void SetUp() override
	{
		SetDtlsFactory(&dtls);
		SetSecretStoreFolder(dir.Path());
	}
	// The factory pointer set in SetUp is global while the factory is a member, so it has to be
	// cleared before the fixture is destroyed.
	void TearDown() override
	{
		SetDtlsFactory(nullptr);
		SetSecretStoreFolder({});
	}
	// A gateway device with its printed code and the identity it accepts for registration.
	void Configure(DEVICE& d, int id = 7)
	{
		AimAt(d, gw);
		// The number returns in the identity: the default 7 gives "Device#0007-" and four digits.
		d.ID = id;
		d.Cfg.Name = "Gw";
		d.Cfg.Tls = true;
		d.Cfg.PskId = "user";
		d.Cfg.PskKey = "printed-code";
		d.Cfg.PollingPeriod = 1000;
		d.Cfg.LoggingLevel = 4;
	}
	// A fixed number of rounds, not a wait for a result: what the device has not done after eight
	// polls, the checks that follow will miss.
	static void PollDevice(DEVICE& d)
	{
		for(int i = 0; i < 8; i++)
			d.Poll();
	}
	// The next request the gateway got; it is answered with `code` and `payload`.
	COAP_MSG Answer(DEVICE& d, std::uint32_t code, const std::string& payload, int format = 0)
	{
		COAP_MSG req;
		// ASSERT_TRUE cannot be used in a function that returns a value, so a missing request is
		// reported and the helper goes on with an empty message.
		EXPECT_TRUE(gw.Next(req));
		gw.Reply(AnswerTo(req, code, payload, format));
		PollDevice(d);
		return req;
	}
	// Starts `d` and answers its resource list with `links`; the request that follows, if any.
	bool StartWithLinks(DEVICE& d, const std::string& links, COAP_MSG& next)
	{
		d.Start();
		COAP_MSG list = Answer(d, 205, links, kLinkFormat);
		EXPECT_EQ(list.UriPath, "/.well-known/core");
		// False means that the device sent nothing after the list; `next` holds no request then.
		return gw.Next(next);
	}
};

TEST_F(Gateway, RegistrationResourceIsTheTenCharacterPathEndingIn9063)
{
	// The ten characters are "15011/9063", counted without the leading slash. The near misses are
	// "150111/9063" with eleven, "1501/9063" with nine, a longer path that merely ends this way,
	// and 9064 at the end.
	struct CASE {
		const char* links;
		const char* post; // path of the registration request, nullptr none
	} cases[] = {
	    {kLinks, "/15011/9063"},
	    {"<15011/9063>", "/15011/9063"},
	    {"</15011/9063>,</15011/9063/x>", "/15011/9063"},
	    {"</x/15011/9063>", nullptr},
	    {"</150111/9063>", nullptr},
	    {"</1501/9063>", nullptr},
	    {"</15011/9064>", nullptr},
	    {"</15001/65536>,</15004>", nullptr},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.links);
		DEVICE d(clock);
		Configure(d);
		// Gives the device something to observe, so a request follows the list even where there is
		// nothing to register with.
		DEVICE_CTRL& lamp = d.AddCtrl();
		lamp.Cfg.Node = "/15001/65536";
		lamp.Cfg.UpdatePeriod = -1;
		COAP_MSG next;
		ASSERT_TRUE(StartWithLinks(d, c.links, next));
		// Set in the cases without a registration resource too: seeing the list uses up the
		// attempt.
		EXPECT_TRUE(d.RegAttempted);
		if(!c.post) {
			EXPECT_EQ(next.UriPath, "/15001/65536") << "the observe chain starts instead";
			EXPECT_TRUE(next.HasObserve);
			EXPECT_TRUE(d.RegPskId.empty());
			continue;
		}
		EXPECT_EQ(next.UriPath, c.post);
		EXPECT_EQ(next.Type, kCoapCon);
		EXPECT_EQ(next.Code, kCoapPost);
		EXPECT_EQ(next.Format, 0) << "no content format";
		EXPECT_EQ(next.Payload, "{\"9090\":\"" + d.RegPskId + "\"}");
		// regex_match has to match the whole identity, so the ID is padded to four digits and
		// nothing may follow the last four.
		EXPECT_TRUE(std::regex_match(d.RegPskId, std::regex("Device#0007-[0-9]{4}"))) << d.RegPskId;
		EXPECT_EQ(d.ReqType, kReqRegister);
		EXPECT_FALSE(gw.Next(next)) << "the observe chain waits for the restart";
	}
}

// Each case takes away one condition from a device that would otherwise register with these links.
// No control is added, so the false result means no request at all, not just no POST.
TEST_F(Gateway, RegistersOnlyATlsDeviceWithPrintedKeyAndIdentityAndNoIssuedKey)
{
	struct CASE {
		const char* what;
		void (*change)(DEVICE&);
	} cases[] = {
	    {"plain UDP", [](DEVICE& d) { d.Cfg.Tls = false; }},
	    {"already registered", [](DEVICE& d) { d.RegPskId = "Device#0007-0001", d.RegPskKey = "issued-earlier"; }},
	    {"no printed key", [](DEVICE& d) { d.Cfg.PskKey.clear(); }},
	    {"no identity", [](DEVICE& d) { d.Cfg.PskId.clear(); }},
	    {"tried in this run", [](DEVICE& d) { d.RegAttempted = true; }},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		DEVICE d(clock);
		Configure(d);
		c.change(d);
		COAP_MSG next;
		EXPECT_FALSE(StartWithLinks(d, kLinks, next)) << next.Code << " " << next.UriPath;
	}
}

TEST_F(Gateway, IssuedKeyIsStoredProtectedAndTheSessionRestartsWithIt)
{
	DEVICE d(clock);
	Configure(d);
	DEVICE_CTRL& lamp = d.AddCtrl();
	lamp.Cfg.Node = "/15001/65536";
	lamp.Cfg.UpdatePeriod = -1;
	std::string saved;
	// Writes the device at the moment it asks to be saved, so `saved` shows what that save would
	// have contained and not a later state.
	shell.OnSave = [&] {
		Json out = Json::object();
		JsonIO w = JsonIO::Writer(out);
		d.Jsonize(w);
		saved = DumpJson(out);
	};
	COAP_MSG post;
	ASSERT_TRUE(StartWithLinks(d, kLinks, post));
	ASSERT_EQ(post.Code, kCoapPost);
	// Noted before the answer arrives, to show that the answer adds the key and leaves the
	// identity alone.
	std::string identity = d.RegPskId;
	gw.Reply(AnswerTo(post, 201, std::string("{\"9091\":\"") + kIssuedKey + "\",\"9029\":\"1.21.31\"}"));
	PollDevice(d);

	EXPECT_EQ(d.RegPskKey, kIssuedKey);
	EXPECT_EQ(d.RegPskId, identity);
	ASSERT_EQ(shell.Saves, 1);
	EXPECT_NE(saved.find("prot1:"), std::string::npos);
	EXPECT_EQ(saved.find(kIssuedKey), std::string::npos);
	// A second device reads the saved text back, which proves that the protected form can be
	// undone with the same secret store folder.
	DEVICE back(clock);
	Json stored;
	ASSERT_TRUE(ParseJson(saved, stored));
	JsonIO r = JsonIO::Reader(stored);
	back.Jsonize(r);
	EXPECT_EQ(back.RegPskKey, kIssuedKey);
	EXPECT_EQ(back.RegPskId, identity);

	using KEYS = std::pair<std::string, std::string>;
	// Exactly two sessions in this order: the printed key for registering, then the issued key
	// under the new identity.
	EXPECT_EQ(dtls.sessions, (std::vector<KEYS>{{"user", "printed-code"}, {identity, kIssuedKey}}));
	EXPECT_EQ(shell.Count("Starting device communication"), 2);

	// The restarted session asks for the list again and goes on with the observe chain.
	COAP_MSG list = Answer(d, 205, kLinks, kLinkFormat);
	EXPECT_EQ(list.UriPath, "/.well-known/core");
	COAP_MSG next;
	ASSERT_TRUE(gw.Next(next));
	EXPECT_EQ(next.UriPath, "/15001/65536");
	EXPECT_TRUE(next.HasObserve);
	// Still two: the second resource list leads neither to another registration nor to another
	// restart.
	EXPECT_EQ(dtls.sessions.size(), 2u);
	EXPECT_FALSE(shell.Mentions(kIssuedKey));
}

TEST_F(Gateway, AnswersWithoutAKeyStoreNothing)
{
	// Sixteen characters, which are accepted, against the three of the "too short" case; the table
	// does not fix where the limit lies between them.
	const std::string key = "abcdefghijklmnop";
	struct CASE {
		const char* what;
		std::uint32_t code;
		std::string payload;
		bool stored;
	} cases[] = {
	    {"good", 201, "{\"9091\":\"" + key + "\"}", true},
	    {"leading blanks", 201, " \t\r\n {\"9091\":\"" + key + "\",\"9029\":\"1.2\"}", true},
	    {"2.04", 204, "{\"9029\":\"1.2\",\"9091\":\"" + key + "\"}", true},
	    {"bare JSON string", 201, "\"9091\":\"" + key + "\"", false},
	    {"bare string", 201, "\"" + key + "\"", false},
	    {"no 9091", 201, "{\"9090\":\"" + key + "\"}", false},
	    {"number", 201, "{\"9091\":12345678901234567}", false},
	    {"object", 201, "{\"9091\":{\"k\":\"" + key + "\"}}", false},
	    {"empty key", 201, "{\"9091\":\"\",\"9029\":\"1.2\"}", false},
	    {"too short", 201, "{\"9091\":\"abc\"}", false},
	    {"unauthorised", 401, "{\"9091\":\"" + key + "\"}", false},
	    {"unterminated", 201, "{\"9091\":\"" + key + "\"", false},
	    {"trailing text", 201, "{\"9091\":\"" + key + "\"} and more", false},
	    {"empty", 201, "", false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		// A shell and a factory per case let the counts of saves and sessions start at zero.
		RECORDING_SHELL local;
		CLEAR_FACTORY factory;
		// Has to be set before the device starts, or its session would be recorded elsewhere. The
		// device is declared after the factory and is therefore destroyed before it.
		SetDtlsFactory(&factory);
		gw.Drain(); // what the device of the last case sent after its restart
		DEVICE d(clock);
		Configure(d);
		COAP_MSG post;
		ASSERT_TRUE(StartWithLinks(d, kLinks, post));
		gw.Reply(AnswerTo(post, c.code, c.payload));
		PollDevice(d);
		EXPECT_EQ(d.RegPskKey, c.stored ? key : std::string());
		EXPECT_EQ(local.Saves, c.stored ? 1 : 0);
		// A stored key restarts the session, which makes two; without one the first session goes
		// on.
		EXPECT_EQ(factory.sessions.size(), c.stored ? 2u : 1u);
		EXPECT_EQ(factory.sessions.back().first, c.stored ? d.RegPskId : "user");
		// The hint belongs to the refusal 4.01 alone; a malformed 2.01 answer must not log it.
		EXPECT_EQ(local.Has("Try setting device Gw [127.0.0.1] Register API option"), c.code == 401);
		EXPECT_FALSE(local.Mentions(key));
		if(c.stored)
			continue;
		// Still talking with the printed key; a changed list does not register again.
		COAP_MSG next;
		EXPECT_FALSE(gw.Next(next));
		d.RequestResources();
		// The added link makes this list differ from the first, so the device cannot skip it as
		// already known.
		Answer(d, 205, std::string(kLinks) + ",</15004>", kLinkFormat);
		EXPECT_FALSE(gw.Next(next)) << "one registration per run";
		EXPECT_EQ(factory.sessions.size(), 1u);
	}
}

TEST_F(Gateway, IdentitiesOfTwoDevicesDifferByTheirIds)
{
	DEVICE a(clock), b(clock);
	Configure(a, 1);
	Configure(b, 2);
	COAP_MSG post;
	ASSERT_TRUE(StartWithLinks(a, kLinks, post));
	// Reuses `post`, so the payload checked below is that of device b. The request of a was taken
	// from the shared gateway before b started.
	ASSERT_TRUE(StartWithLinks(b, kLinks, post));
	// The last four digits could be the same for both devices; the ID part is what keeps the
	// identities apart.
	EXPECT_TRUE(std::regex_match(a.RegPskId, std::regex("Device#0001-[0-9]{4}"))) << a.RegPskId;
	EXPECT_TRUE(std::regex_match(b.RegPskId, std::regex("Device#0002-[0-9]{4}"))) << b.RegPskId;
	EXPECT_EQ(post.Payload, "{\"9090\":\"" + b.RegPskId + "\"}");
}

TEST_F(Gateway, LateAnswerAfterTheRegistrationWasGivenUpIsNotLogged)
{
	DEVICE d(clock);
	Configure(d);
	d.Cfg.RespTimeout = 2;
	d.Cfg.RetryCnt = 1;
	COAP_MSG post;
	ASSERT_TRUE(StartWithLinks(d, kLinks, post));
	// Two steps of one second reach the time-out of 2. The clock has to move before Tick, which
	// would otherwise see no time pass.
	for(int i = 0; i < 2; i++) {
		clock.Advance(1);
		d.Tick();
	}
	ASSERT_EQ(d.InFlightId, -1) << "given up";
	// Puts a new request in flight, so the late answer arrives while the device waits for
	// something else and has to be told apart from the answer to that.
	d.KeepAlive();
	COAP_MSG ping;
	ASSERT_TRUE(gw.Next(ping));
	EXPECT_EQ(d.ReqType, kReqKeepAlive);
	// Both counts are taken after the keep-alive was sent, so what that request logs does not
	// disturb the comparison.
	const std::int64_t dropped = d.DroppedCnt;
	const size_t lines = shell.Lines.size();
	gw.Reply(AnswerTo(post, 201, std::string("{\"9091\":\"") + kIssuedKey + "\"}"));
	PollDevice(d);
	EXPECT_EQ(shell.Lines.size(), lines) << "an answer to a request no longer awaited is dropped without a log line";
	EXPECT_EQ(d.DroppedCnt, dropped + 1);
	EXPECT_TRUE(d.RegPskKey.empty()) << "an answer to a request no longer awaited";
	EXPECT_FALSE(shell.Mentions(kIssuedKey));
}

} // namespace
