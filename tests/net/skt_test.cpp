#include "net/skt.h"

#include <cerrno>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "net/net_adapter.h"
#include "net/poll_set.h"
#include "net/resolver.h"
#include "tests/support/fake_clock.h"

namespace {

const std::string kLoop4 = "127.0.0.1";
const std::string kLoop6 = "::1";

int LocalPort(const SKT& s)
{
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	getsockname(s.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
	return a.Port();
}

// A receiver bound to an ephemeral loopback port.
struct RECEIVER {
	SKT skt;
	int port = 0;
	explicit RECEIVER(const std::string& addr = kLoop4)
	{
		EXPECT_TRUE(skt.Open(0, false, addr == kLoop6, &addr, 0)) << skt.LastError;
		port = LocalPort(skt);
	}
	std::string Read(std::string* sender = nullptr, size_t size = 2047)
	{
		std::vector<std::uint8_t> buf(size);
		int n = skt.Recv(buf.data(), buf.size(), sender);
		return n > 0 ? std::string(buf.begin(), buf.begin() + n) : std::string();
	}
};

bool SendText(SKT& s, const std::string& text, const std::string& host, int port)
{
	return s.SendTo(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &host, port, 0);
}

TEST(SockAddr, FillFromText)
{
	struct CASE {
		const char* text;
		int family;
		int result;
		unsigned scope;
	} cases[] = {
	    {"fe80::1", AF_INET6, 1, 2},     {"10.0.0.7", AF_INET, 1, 0},  {"abcd", AF_INET, 0, 0},
	    {"device.local", AF_INET, 0, 0}, {"300.1.1.1", AF_INET, 0, 0},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.text);
		SOCK_ADDR a;
		std::string text = c.text;
		EXPECT_EQ(FillSockAddr(a, &text, 5683, 3), c.result);
		EXPECT_EQ(a.Family(), c.family);
		EXPECT_EQ(a.Port(), 5683);
		if(c.family == AF_INET6) {
			EXPECT_EQ(reinterpret_cast<sockaddr_in6&>(a.Storage).sin6_scope_id, c.scope) << "adapter 3 is index 2";
		}
	}
	SOCK_ADDR any;
	EXPECT_EQ(FillSockAddr(any, nullptr, 7, 0), 1);
	EXPECT_EQ(any.Text(), "0.0.0.0");
	EXPECT_EQ(NormaliseAddress("0000:0000:0000:0000:0000:0000:0000:0001"), "::1");
	EXPECT_EQ(NormaliseAddress("lamp.example"), "lamp.example");
}

TEST(Skt, DatagramRoundTripOverLoopback)
{
	for(const std::string& host : {kLoop4, kLoop6}) {
		SCOPED_TRACE(host);
		RECEIVER rx(host);
		SKT tx;
		tx.Datagram = true;
		ASSERT_TRUE(SendText(tx, "ping", host, rx.port));
		EXPECT_EQ(tx.SktState, 4);
		EXPECT_GE(ThePollSet().Drain(), 1) << "the opened socket is watched by the main loop";
		std::string sender;
		EXPECT_EQ(rx.Read(&sender), "ping");
		EXPECT_EQ(sender, host);
		// A reply goes to the last sender.
		ASSERT_TRUE(rx.skt.Send(reinterpret_cast<const std::uint8_t*>("pong"), 4));
		std::vector<std::uint8_t> buf(16);
		EXPECT_EQ(tx.Recv(buf.data(), buf.size()), 4);
		EXPECT_EQ(rx.Read(), "") << "nothing more waiting";
	}
}

TEST(Skt, TruncatedDatagramIsDropped)
{
	RECEIVER rx;
	SKT tx;
	tx.Datagram = true;
	ASSERT_TRUE(SendText(tx, std::string(100, 'x'), kLoop4, rx.port));
	ASSERT_TRUE(SendText(tx, "whole", kLoop4, rx.port));
	EXPECT_EQ(rx.Read(nullptr, 10), "");
	EXPECT_EQ(rx.Read(nullptr, 10), "whole");
}

TEST(Skt, UnparseableAddressSendsNothing)
{
	DNS_CACHE cache;
	HOST_LOOKUPS none(cache, [](const std::string&, int) { return std::vector<std::vector<std::uint8_t>>{}; });
	SKT tx;
	tx.Datagram = true;
	tx.Lookups = &none;
	EXPECT_FALSE(SendText(tx, "x", "300.1.2.3", 5683)) << "no literal, so a name";
	none.Wait();
	EXPECT_FALSE(SendText(tx, "x", "300.1.2.3", 5683));
	EXPECT_EQ(tx.LastError, EHOSTUNREACH);
	EXPECT_EQ(tx.Addr.Len, 0u) << "no zero address is left behind to send to";
	EXPECT_FALSE(tx.Send(reinterpret_cast<const std::uint8_t*>("x"), 1));
}

TEST(Skt, SocketIsReopenedWhenTheFamilyChanges)
{
	RECEIVER rx4(kLoop4), rx6(kLoop6);
	SKT tx;
	tx.Datagram = true;
	ASSERT_TRUE(SendText(tx, "four", kLoop4, rx4.port));
	EXPECT_FALSE(tx.Ipv6);
	ASSERT_TRUE(SendText(tx, "six", kLoop6, rx6.port));
	EXPECT_TRUE(tx.Ipv6);
	EXPECT_EQ(rx4.Read(), "four");
	EXPECT_EQ(rx6.Read(), "six");
}

TEST(Skt, HostNameTriesAddressesInOrder)
{
	FAKE_CLOCK clock;
	DNS_CACHE cache(clock);
	int queries = 0;
	// The first answer is the broadcast address, which the kernel refuses to send to from a
	// socket without SO_BROADCAST (nothing leaves the machine).
	HOST_LOOKUPS lookups(cache, [&](const std::string&, int family) {
		queries++;
		std::vector<std::vector<std::uint8_t>> out;
		if(family == AF_INET)
			out.push_back({255, 255, 255, 255});
		return out;
	});
	cache.Store("lamp.example", {"255.255.255.255", "127.0.0.1"});
	RECEIVER rx;
	SKT tx;
	tx.Datagram = true;
	tx.Lookups = &lookups;
	EXPECT_TRUE(SendText(tx, "hello", "lamp.example", rx.port));
	EXPECT_EQ(rx.Read(), "hello");
	EXPECT_EQ(queries, 0);

	// An unknown name is looked up off this thread; until then nothing goes out.
	EXPECT_FALSE(SendText(tx, "later", "other.example", rx.port));
	lookups.Wait();
	EXPECT_FALSE(SendText(tx, "later", "other.example", rx.port)) << "its only address is unusable";
	EXPECT_EQ(rx.Read(), "");
}

// Scripted DTLS sessions. A fed datagram is a list of records separated by ';'. A handshake
// step takes one record ("fail" fails it with alert 115, "stall" is taken by no step) and
// the handshake finishes after `steps` steps; once connected a record is handed back as
// plaintext ("alert" fails the session). Every record taken is noted, and so is the pointer of every feed.
struct FAKE_PEER : DTLS_PEER {
	int mode;
	int steps;
	int alert = 0;
	bool tickOk = true;
	const std::uint8_t* data = nullptr;
	size_t left = 0;
	std::vector<std::string>* written;
	std::vector<std::string> taken;
	int feeds = 0;
	FAKE_PEER(int m, int s, std::vector<std::string>* w) : mode(s == 0 ? kConnected : m), steps(s), written(w) {}
	int Mode() const override { return mode; }
	int Alert() const override { return alert; }
	void Feed(const std::uint8_t* d, size_t n) override
	{
		feeds++;
		data = d;
		left = n;
	}
	size_t Unread() const override { return left; }
	std::string Next()
	{
		std::string_view rest(reinterpret_cast<const char*>(data), left);
		size_t end = std::min(rest.find(';'), rest.size());
		std::string record(rest.substr(0, end));
		if(record == "stall")
			return record;
		size_t used = std::min(end + 1, rest.size());
		data += used;
		left -= used;
		taken.push_back(record);
		return record;
	}
	bool Handshake() override
	{
		if(left == 0) { // a step with nothing to read sends this side's flight
			if(--steps <= 0)
				mode = kConnected;
			return true;
		}
		std::string record = Next();
		if(record == "fail") {
			alert = 115;
			return false;
		}
		if(record != "stall" && --steps <= 0)
			mode = kConnected;
		return true;
	}
	int RecvData(std::uint8_t* out, size_t size) override
	{
		std::string record = Next();
		if(record == "alert") { // a fatal alert from the peer
			alert = 20;
			return -1;
		}
		size_t n = std::min(size, record.size());
		std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n), out);
		return static_cast<int>(n);
	}
	int WriteData(const std::uint8_t* d, size_t n) override
	{
		written->emplace_back(reinterpret_cast<const char*>(d), n);
		return static_cast<int>(n);
	}
	bool Tick() override
	{
		if(!tickOk)
			alert = 80;
		return tickOk;
	}
};

// Admits a datagram that starts with "hello" (a ClientHello with a valid cookie); anything
// else would be answered with a HelloVerifyRequest and is counted.
struct FAKE_FACTORY : DTLS_PEER_FACTORY {
	int clients = 0, servers = 0, refused = 0;
	int handshakeSteps = 1;
	std::vector<std::string> written;
	std::vector<FAKE_PEER*> peers;
	std::vector<std::string> serverKeys; // what each server session's look-up gave for "id"
	std::unique_ptr<DTLS_PEER> NewClient(int, const sockaddr_storage&, socklen_t, const DTLS_KEYS& keys) override
	{
		clients++;
		EXPECT_EQ(keys.PskId, "id");
		return Make(DTLS_PEER::kConnecting);
	}
	bool Admit(int, const sockaddr_storage&, socklen_t, const std::uint8_t* d, size_t n) override
	{
		bool hello = std::string_view(reinterpret_cast<const char*>(d), n).starts_with("hello");
		refused += !hello;
		return hello;
	}
	std::unique_ptr<DTLS_PEER> NewServer(int, const sockaddr_storage&, socklen_t, const DTLS_KEYS& keys) override
	{
		servers++;
		serverKeys.push_back(keys.PskLookup ? keys.PskLookup("id") : keys.PskKey);
		return Make(DTLS_PEER::kAccepting);
	}
	std::unique_ptr<DTLS_PEER> Make(int mode)
	{
		auto p = std::make_unique<FAKE_PEER>(mode, handshakeSteps, &written);
		peers.push_back(p.get());
		return p;
	}
};

struct DtlsSkt : ::testing::Test {
	FAKE_FACTORY factory;
	FAKE_CLOCK clock;
	void SetUp() override { SetDtlsFactory(&factory); }
	void TearDown() override { SetDtlsFactory(nullptr); }
	// A socket as a device has it: client sessions with the identity "id".
	std::unique_ptr<SKT> Client()
	{
		auto s = std::make_unique<SKT>(clock);
		s->Datagram = true;
		s->UseDtls(true);
		s->PskId = "id";
		return s;
	}
};

TEST_F(DtlsSkt, SendWaitsForTheHandshakeAndNewSessionAfterClose)
{
	auto client = Client();
	SKT& tx = *client;
	EXPECT_FALSE(SendText(tx, "a", kLoop4, 5684)) << "handshake under way";
	EXPECT_TRUE(SendText(tx, "a", kLoop4, 5684));
	EXPECT_EQ(factory.written, std::vector<std::string>{"a"});
	EXPECT_EQ(factory.clients, 1);
	tx.Close();
	EXPECT_EQ(tx.SessionCount(), 0u);
	EXPECT_FALSE(SendText(tx, "b", kLoop4, 5684));
	EXPECT_EQ(factory.clients, 2) << "a new handshake after closing";
}

TEST_F(DtlsSkt, ListenerAdmitsSessionsPerSenderAndFailedHandshakeKeepsAlert)
{
	RECEIVER rx;
	rx.skt.UseDtls(true);
	rx.skt.AcceptSessions = true;
	rx.skt.PskLookup = [](std::string_view identity, const std::string& sender) {
		return std::string(identity) + "@" + sender;
	};
	factory.handshakeSteps = 2;
	SKT a, b;
	a.Datagram = b.Datagram = true;
	ASSERT_TRUE(SendText(a, "no cookie", kLoop4, rx.port));
	EXPECT_EQ(rx.Read(), "");
	EXPECT_EQ(rx.skt.SessionCount(), 0u) << "no state before the cookie exchange";
	EXPECT_EQ(factory.refused, 1);
	ASSERT_TRUE(SendText(a, "hello;fin", kLoop4, rx.port));
	EXPECT_EQ(rx.Read(), "") << "the first flight is handshake";
	ASSERT_TRUE(SendText(a, "data", kLoop4, rx.port));
	EXPECT_EQ(rx.Read(), "data");
	EXPECT_EQ(factory.servers, 1) << "same sender, same session";
	EXPECT_EQ(factory.serverKeys, std::vector<std::string>{"id@127.0.0.1"}) << "the look-up is told the sender";
	ASSERT_TRUE(SendText(b, "hello;fail", kLoop4, rx.port));
	std::vector<std::uint8_t> buf(64);
	EXPECT_LT(rx.skt.Recv(buf.data(), buf.size()), 0);
	EXPECT_EQ(rx.skt.LastAlert, 115);
	EXPECT_EQ(rx.skt.SessionCount(), 1u) << "the failed session is gone";
}

// Senders that complete the cookie exchange and go no further: the listener keeps a fixed
// number of them, dropping the oldest first, and a session that finished its handshake
// before stays and goes on taking data.
TEST_F(DtlsSkt, HandshakesUnderWayAreCappedOldestFirst)
{
	RECEIVER rx;
	rx.skt.UseDtls(true);
	rx.skt.AcceptSessions = true;
	std::vector<std::uint8_t> buf(64);
	SKT known;
	known.Datagram = true;
	factory.handshakeSteps = 1;
	ASSERT_TRUE(SendText(known, "hello", kLoop4, rx.port));
	EXPECT_EQ(rx.skt.Recv(buf.data(), buf.size()), 0);
	ASSERT_EQ(factory.peers.back()->Mode(), DTLS_PEER::kConnected);

	factory.handshakeSteps = 3; // the others stay in their handshake
	constexpr size_t kExtra = 5;
	std::vector<std::unique_ptr<SKT>> senders;
	for(size_t i = 0; i < SKT::kMaxHalfOpen + kExtra; i++) {
		senders.push_back(std::make_unique<SKT>());
		senders.back()->Datagram = true;
		ASSERT_TRUE(SendText(*senders.back(), "hello", kLoop4, rx.port));
		EXPECT_EQ(rx.skt.Recv(buf.data(), buf.size()), 0);
		ASSERT_LE(rx.skt.SessionCount(), 1 + SKT::kMaxHalfOpen);
	}
	EXPECT_EQ(rx.skt.SessionCount(), 1 + SKT::kMaxHalfOpen);
	EXPECT_EQ(rx.skt.LastAlert, 0) << "a dropped handshake is no failure of the datagram read";

	struct CASE {
		const char* name;
		SKT* from;
		const char* datagram;
		int result;
		int refused; // cookie exchanges refused meanwhile
	} cases[] = {
	    {"the finished session takes data", &known, "data", 4, 0},
	    {"the oldest sender has no session left", senders[0].get(), "ckx", 0, 1},
	    {"the last one dropped has none either", senders[kExtra - 1].get(), "ckx", 0, 1},
	    {"the oldest one kept goes on with its handshake", senders[kExtra].get(), "ckx", 0, 0},
	    {"the newest one too", senders.back().get(), "ckx", 0, 0},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		const int refused = factory.refused;
		const size_t made = factory.peers.size();
		ASSERT_TRUE(SendText(*c.from, c.datagram, kLoop4, rx.port));
		EXPECT_EQ(rx.skt.Recv(buf.data(), buf.size()), c.result);
		EXPECT_EQ(factory.refused - refused, c.refused);
		EXPECT_EQ(factory.peers.size(), made) << "no session made";
	}
	EXPECT_EQ(factory.peers[1 + kExtra]->taken, (std::vector<std::string>{"hello", "ckx"}));
	EXPECT_EQ(factory.peers.back()->taken, (std::vector<std::string>{"hello", "ckx"}));
}

TEST_F(DtlsSkt, DeviceSocketMakesNoSessionForStrangers)
{
	// A device's socket: its one session is with the destination it sent to.
	RECEIVER device;
	SKT own(clock);
	ASSERT_TRUE(own.Open(0, false, false, &kLoop4, 0));
	own.UseDtls(true);
	own.PskId = "id";
	factory.handshakeSteps = 0;
	ASSERT_TRUE(SendText(own, "request", kLoop4, device.port));
	SOCK_ADDR local;
	local.Len = sizeof local.Storage;
	getsockname(own.Handle, reinterpret_cast<sockaddr*>(&local.Storage), &local.Len);
	SKT stranger;
	stranger.Datagram = true;
	ASSERT_TRUE(SendText(stranger, "hello", kLoop4, local.Port()));
	std::vector<std::uint8_t> buf(64);
	EXPECT_EQ(own.Recv(buf.data(), buf.size()), 0);
	EXPECT_EQ(own.SessionCount(), 1u);
	EXPECT_EQ(factory.servers + factory.refused, 0) << "not even a cookie for a stranger";
	// The destination's answer goes through the client session.
	ASSERT_TRUE(SendText(device.skt, "answer", kLoop4, local.Port()));
	EXPECT_EQ(own.Recv(buf.data(), buf.size()), 6);
}

TEST_F(DtlsSkt, HandshakeStepsWhileTheDatagramIsConsumed)
{
	RECEIVER rx;
	rx.skt.UseDtls(true);
	rx.skt.AcceptSessions = true;
	factory.handshakeSteps = 3;
	SKT a;
	a.Datagram = true;
	std::vector<std::uint8_t> buf(64);
	struct CASE {
		const char* datagram;
		int result;
		std::vector<std::string> taken; // records the session took, in order
		std::vector<std::string> later; // plaintexts handed out by the following calls
	} cases[] = {
	    // A whole flight in one datagram: three steps, then the packed application data;
	    // the first record is returned, the others come with the next calls.
	    {"hello;ckx;fin;one;two;three", 3, {"hello", "ckx", "fin", "one", "two", "three"}, {"two", "three"}},
	    // A step that takes nothing ends the stepping: the rest is never read.
	    {"hello;stall;fin", 0, {"hello"}, {}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.datagram);
		rx.skt.Close();
		ASSERT_TRUE(rx.skt.Open(rx.port, false, false, &kLoop4, 0));
		factory.peers.clear();
		ASSERT_TRUE(SendText(a, c.datagram, kLoop4, rx.port));
		EXPECT_EQ(rx.skt.Recv(buf.data(), buf.size()), c.result);
		ASSERT_EQ(factory.peers.size(), 1u);
		FAKE_PEER& peer = *factory.peers.back();
		EXPECT_EQ(peer.taken, c.taken);
		EXPECT_EQ(peer.data, nullptr) << "the datagram is not kept past the call";
		EXPECT_EQ(peer.left, 0u);
		for(const std::string& text : c.later) {
			std::string sender;
			int n = rx.skt.Recv(buf.data(), buf.size(), &sender);
			EXPECT_EQ(std::string(buf.begin(), buf.begin() + std::max(n, 0)), text);
			EXPECT_EQ(sender, kLoop4);
		}
		EXPECT_EQ(rx.Read(), "") << "nothing more";
	}
}

TEST_F(DtlsSkt, FailedSessionIsDroppedAfterHandingOutWhatItRead)
{
	RECEIVER rx;
	rx.skt.UseDtls(true);
	rx.skt.AcceptSessions = true;
	SKT a;
	a.Datagram = true;
	ASSERT_TRUE(SendText(a, "hello;one;alert;two", kLoop4, rx.port));
	std::vector<std::uint8_t> buf(64);
	EXPECT_EQ(rx.skt.Recv(buf.data(), buf.size()), 3);
	EXPECT_EQ(std::string(buf.begin(), buf.begin() + 3), "one");
	EXPECT_EQ(rx.skt.LastAlert, 20);
	EXPECT_EQ(rx.skt.SessionCount(), 0u) << "the next datagram needs a new handshake";
	EXPECT_EQ(rx.Read(), "") << "nothing behind the failure";
	ASSERT_TRUE(SendText(a, "hello;alert", kLoop4, rx.port));
	EXPECT_LT(rx.skt.Recv(buf.data(), buf.size()), 0);
	EXPECT_EQ(rx.skt.SessionCount(), 0u);
}

TEST_F(DtlsSkt, TickDropsASessionThatGivesUp)
{
	auto client = Client();
	SKT& tx = *client;
	factory.handshakeSteps = 5;
	EXPECT_FALSE(SendText(tx, "a", kLoop4, 5684));
	EXPECT_FALSE(SendText(tx, "a", kLoop4, 5685));
	ASSERT_EQ(factory.peers.size(), 2u);
	EXPECT_EQ(tx.TickSessions(), 0);
	EXPECT_EQ(tx.SessionCount(), 2u);
	factory.peers[0]->tickOk = false;
	EXPECT_EQ(tx.TickSessions(), 1);
	EXPECT_EQ(tx.LastAlert, 80);
	EXPECT_EQ(tx.SessionCount(), 1u);
	EXPECT_FALSE(SendText(tx, "a", kLoop4, 5684));
	EXPECT_EQ(factory.clients, 3) << "the next send starts a new handshake";
	EXPECT_EQ(tx.LastAlert, 0) << "cleared by the next send";
}

TEST_F(DtlsSkt, IdleSessionsAreSweptAtMostEvery120Seconds)
{
	auto client = Client();
	SKT& tx = *client;
	factory.handshakeSteps = 0;
	ASSERT_TRUE(SendText(tx, "a", kLoop4, 5684));
	clock.Advance(1201);
	ASSERT_TRUE(SendText(tx, "b", kLoop4, 5685));
	EXPECT_EQ(tx.SessionCount(), 1u) << "the idle session was swept";
	clock.Advance(1201 - 60);
	ASSERT_TRUE(SendText(tx, "c", kLoop4, 5686));
	EXPECT_EQ(tx.SessionCount(), 2u);
	clock.Advance(1201);
	EXPECT_EQ(tx.TickSessions(), 0);
	EXPECT_EQ(tx.SessionCount(), 0u) << "the tick sweeps too";
}

TEST(NetAdapters, LoopbackIsListedWithIndexPlusOne)
{
	std::vector<NET_ADAPTER> list;
	ASSERT_GT(GetNetAdapters(list), 0);
	auto lo = std::find_if(list.begin(), list.end(), [](const NET_ADAPTER& a) { return a.Loopback; });
	ASSERT_NE(lo, list.end());
	EXPECT_EQ(lo->Number, static_cast<int>(if_nametoindex(lo->AdapterName.c_str())) + 1);
	EXPECT_EQ(lo->Description, "Loopback");
	bool has127 = false;
	for(size_t i = 0; i < lo->Addresses.size(); i++)
		if(lo->Addresses[i].Text == "127.0.0.1")
			has127 = lo->IsLoopbackAddress(i);
	EXPECT_TRUE(has127);
	NET_ADAPTER other;
	other.Addresses = {{"127.0.0.2"}};
	EXPECT_FALSE(other.IsLoopbackAddress(0));
	EXPECT_FALSE(other.IsLoopbackAddress(5));
}

TEST(Skt, JoinAndLeaveGroupOnLoopback)
{
	SKT s;
	EXPECT_TRUE(s.JoinGroup(0, "224.0.1.187", kLoop4, 0, false, false)) << "nothing to leave";
	ASSERT_TRUE(s.JoinGroup(0, "224.0.1.187", kLoop4, 0, true, true)) << s.LastError;
	EXPECT_EQ(s.SktState, 2);
	EXPECT_EQ(s.Addr.Text(), "224.0.1.187") << "plain sends go to the group";
	EXPECT_TRUE(s.JoinGroup(0, "224.0.1.187", kLoop4, 0, false, false));
	s.Close();
	EXPECT_EQ(s.Handle, -1);
}

} // namespace

// The poll step calls the owners of the sockets that are ready and no others; an owner may
// close another ready socket, whose owner is then not called.
TEST(Skt, PollSetCallsTheOwnersOfReadySocketsOnly)
{
	RECEIVER quiet, a, b;
	std::vector<std::string> called;
	quiet.skt.OnReadable = [&] { called.push_back("quiet"); };
	auto readAndClose = [&](RECEIVER& self, RECEIVER& other, const char* name) {
		return [&self, &other, &called, name] {
			called.push_back(name);
			(void)self.Read();
			other.skt.Close();
		};
	};
	a.skt.OnReadable = readAndClose(a, b, "a");
	b.skt.OnReadable = readAndClose(b, a, "b");
	SKT tx;
	tx.Datagram = true;
	ASSERT_TRUE(SendText(tx, "1", kLoop4, a.port));
	ASSERT_TRUE(SendText(tx, "2", kLoop4, b.port));
	for(int i = 0; i < 100 && ThePollSet().Drain() < 2; i++)
		usleep(1000);
	ThePollSet().Dispatch();
	ASSERT_EQ(called.size(), 1u) << "the first owner closed the other ready socket";
	EXPECT_NE(called[0], "quiet");
	EXPECT_EQ(ThePollSet().Dispatch(), 0) << "nothing is left ready";
}
