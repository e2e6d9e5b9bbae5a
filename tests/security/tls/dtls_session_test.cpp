// DTLS sessions behind the socket seam, ours against ours over loopback UDP with a fake
// clock: handshakes through a lossy link, retransmission timing and sequence numbers, the
// stateless cookie exchange, and the server's key look-up.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "security/tls/dtls_cookie.h"
#include "security/tls/dtls_peer.h"
#include "security/tls/tls.h"
#include "security/tls/tls_session_cache.h"
#include "tests/security/tls/dtls_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

const std::string kPskKey = "secret psh";

struct RECORD_ID {
	int epoch;
	std::uint64_t seq;
	int type;
};

// The record headers of one datagram.
std::vector<RECORD_ID> Records(const std::string& d)
{
	std::vector<RECORD_ID> out;
	std::size_t at = 0;
	while(d.size() - at >= 13) {
		const auto* h = reinterpret_cast<const std::uint8_t*>(d.data()) + at;
		std::uint64_t seq = 0;
		for(int i = 5; i < 11; i++)
			seq = seq << 8 | h[i];
		out.push_back({h[3] << 8 | h[4], seq, h[0]});
		at += 13 + std::size_t(h[11] << 8 | h[12]);
	}
	return out;
}

// Our client and our server, each on its own socket as a device socket and a listener
// would have them; the test moves the datagrams, losing some on the way.
struct PAIR {
	explicit PAIR(std::function<std::string(std::string_view)> lookup = {}, std::string clientId = "device-1",
	              std::string clientKey = kPskKey)
	    : cache(clock), factory(clock, &cache)
	{
		serverKeys.PskKey = kPskKey;
		serverKeys.PskLookup = std::move(lookup);
		client = factory.NewClient(c.fd, s.addr, s.len, {clientKey, clientId, {}});
	}

	// One datagram arrived at the server from `from`: the listener's steps.
	void ServerReceives(const std::string& d, const sockaddr_storage& from, socklen_t fromLen)
	{
		if(!server) {
			auto* bytes = reinterpret_cast<const std::uint8_t*>(d.data());
			if(!factory.Admit(s.fd, from, fromLen, bytes, d.size()))
				return;
			server = factory.NewServer(s.fd, from, fromLen, serverKeys);
			if(!server)
				return;
		}
		got[1] += FeedDatagram(*server, d, &serverFailed);
	}

	// Moves datagrams until both sides finished or one failed; the clock advances by a
	// second whenever nothing is under way. False when a side failed or time ran out.
	bool Run(LOSSY_LINK* link, int maxSeconds = 200)
	{
		if(!client)
			return false;
		client->Handshake();
		for(int idle = 0; idle < maxSeconds;) {
			if(clientFailed || serverFailed)
				return false;
			if(client->Mode() == DTLS_PEER::kConnected && server && server->Mode() == DTLS_PEER::kConnected)
				return true;
			bool moved = false;
			sockaddr_storage from{};
			socklen_t fromLen = 0;
			for(std::string d; !(d = s.Recv(0, &from, &fromLen)).empty(); moved = true) {
				sent[0].push_back(d);
				if(!link || !link->Drop(0, d))
					ServerReceives(d, from, fromLen);
			}
			for(std::string d; !(d = c.Recv(0)).empty(); moved = true) {
				sent[1].push_back(d);
				if(!link || !link->Drop(1, d))
					got[0] += FeedDatagram(*client, d, &clientFailed);
			}
			if(moved)
				continue;
			clock.AdvanceMs(1000);
			idle++;
			clientFailed = clientFailed || !client->Tick();
			serverFailed = serverFailed || (server && !server->Tick());
		}
		return false;
	}

	// Lets `seconds` pass with both sides ticking and every datagram delivered; answers how
	// many datagrams went over the link meanwhile.
	int Quiet(int seconds)
	{
		int count = 0;
		for(int i = 0; i < seconds; i++) {
			clock.AdvanceMs(1000);
			clientFailed = clientFailed || !client->Tick();
			serverFailed = serverFailed || !server->Tick();
			sockaddr_storage from{};
			socklen_t fromLen = 0;
			for(std::string d; !(d = s.Recv(0, &from, &fromLen)).empty(); count++)
				ServerReceives(d, from, fromLen);
			for(std::string d; !(d = c.Recv(0)).empty(); count++)
				got[0] += FeedDatagram(*client, d, &clientFailed);
		}
		return count;
	}

	// Application data both ways after the handshake.
	void Exchange()
	{
		const std::string up = "GET /.well-known/core", down = "</light>;rt=\"lamp\"";
		ASSERT_EQ(client->WriteData(reinterpret_cast<const std::uint8_t*>(up.data()), up.size()), int(up.size()));
		sockaddr_storage from{};
		socklen_t fromLen = 0;
		std::string d = s.Recv(1000, &from, &fromLen);
		sent[0].push_back(d);
		ServerReceives(d, from, fromLen);
		EXPECT_EQ(got[1], up);
		ASSERT_EQ(server->WriteData(reinterpret_cast<const std::uint8_t*>(down.data()), down.size()), int(down.size()));
		d = c.Recv(1000);
		sent[1].push_back(d);
		got[0] += FeedDatagram(*client, d, &clientFailed);
		EXPECT_EQ(got[0], down);
	}

	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache{clock};
	DTLS_SESSION_FACTORY factory;
	UDP_END c, s;
	DTLS_KEYS serverKeys;
	std::unique_ptr<DTLS_PEER> client, server;
	bool clientFailed = false, serverFailed = false;
	std::vector<std::string> sent[2]; // [0] client to server, [1] server to client
	std::string got[2];               // application data received by [0] client, [1] server
};

// Every record a side sent, in order of sending, grouped by epoch.
std::map<int, std::vector<std::uint64_t>> SequenceNumbers(const std::vector<std::string>& datagrams)
{
	std::map<int, std::vector<std::uint64_t>> out;
	for(const std::string& d : datagrams)
		for(const RECORD_ID& r : Records(d))
			out[r.epoch].push_back(r.seq);
	return out;
}

} // namespace

// Through a link that loses the first copy of every handshake datagram and then a fifth
// of them at random, every handshake completes. Every record either side sends carries a
// sequence number never used before in its epoch; the client (which has no stateless
// answers in between) counts each epoch on without a gap, resends included.
TEST(DtlsSession, HandshakeThroughLossyLink)
{
	for(unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
		SCOPED_TRACE(seed);
		PAIR pair;
		LOSSY_LINK link(seed, 20);
		ASSERT_TRUE(pair.Run(&link)) << "client alert " << pair.client->Alert();
		EXPECT_GT(link.dropped, 4);
		// Once both sides finished, nothing is resent: neither by a timer nor by the two
		// sides answering each other's repeats.
		EXPECT_EQ(pair.Quiet(150), 0);
		pair.Exchange();
		for(int side : {0, 1}) {
			for(auto& [epoch, seqs] : SequenceNumbers(pair.sent[side])) {
				SCOPED_TRACE(testing::Message() << "side " << side << " epoch " << epoch);
				EXPECT_EQ(std::set<std::uint64_t>(seqs.begin(), seqs.end()).size(), seqs.size())
				    << "a number used twice";
				if(side == 0 || epoch == 1) {
					for(std::size_t i = 0; i < seqs.size(); i++)
						EXPECT_EQ(seqs[i], i) << "at record " << i;
				}
			}
		}
	}
}

// A second session to the same listener resumes the first (the server then sends its
// ChangeCipherSpec and Finished right after its ServerHello and the client speaks last);
// that handshake too completes through the lossy link.
TEST(DtlsSession, ResumedHandshakeThroughLossyLink)
{
	for(unsigned seed : {1u, 2u, 3u}) {
		SCOPED_TRACE(seed);
		PAIR pair;
		ASSERT_TRUE(pair.Run(nullptr));
		pair.client = pair.factory.NewClient(pair.c.fd, pair.s.addr, pair.s.len, {kPskKey, "device-1", {}});
		pair.server.reset();
		pair.sent[1].clear();
		LOSSY_LINK link(seed, 20);
		ASSERT_TRUE(pair.Run(&link));
		bool abbreviated = false;
		for(const std::string& d : pair.sent[1]) {
			std::vector<RECORD_ID> r = Records(d);
			abbreviated = abbreviated || (r.size() == 3 && r[1].type == TLS_CONTENT_CHANGE_CIPHER);
		}
		EXPECT_TRUE(abbreviated) << "ServerHello, ChangeCipherSpec and Finished in one flight";
		EXPECT_EQ(pair.Quiet(150), 0);
		pair.got[0].clear();
		pair.got[1].clear();
		pair.Exchange();
	}
}

// The server answers a cookie-less ClientHello with a HelloVerifyRequest before anything
// else; without loss the handshake then takes no resend at all.
TEST(DtlsSession, HelloVerifyRequestComesFirst)
{
	PAIR pair;
	ASSERT_TRUE(pair.Run(nullptr));
	ASSERT_FALSE(pair.sent[1].empty());
	const std::string& first = pair.sent[1][0];
	ASSERT_GE(first.size(), 25u);
	EXPECT_EQ(first[0], 22);
	EXPECT_EQ(std::uint8_t(first[13]), 3); // hello_verify_request
	// ClientHello, ClientHello with cookie, then key exchange, ChangeCipherSpec and Finished
	// sharing one datagram.
	ASSERT_EQ(pair.sent[0].size(), 3u);
	EXPECT_EQ(Records(pair.sent[0][2]).size(), 3u);
	pair.Exchange();
}

// After the handshake the server still answers a repeat of the client's last flight (its
// own final flight may have been lost); the client, finished by that answer, resends
// nothing, so the two never keep each other busy.
TEST(DtlsSession, RepeatedFinalFlightIsAnsweredOnce)
{
	PAIR pair;
	ASSERT_TRUE(pair.Run(nullptr));
	std::string last = pair.sent[0].back();
	pair.ServerReceives(last, pair.c.addr, pair.c.len);
	std::string answer = pair.c.Recv(1000);
	ASSERT_FALSE(answer.empty());
	std::vector<RECORD_ID> records = Records(answer);
	ASSERT_EQ(records.size(), 2u);
	EXPECT_EQ(records[0].type, 20);
	EXPECT_EQ(records[1].epoch, 1);
	bool failed = false;
	EXPECT_EQ(FeedDatagram(*pair.client, answer, &failed), "");
	EXPECT_FALSE(failed);
	EXPECT_EQ(pair.Quiet(10), 0);
	pair.Exchange();
}

// A peer that never answers: the ClientHello goes again after 1, 2, 4, ... 32 and 60 s of
// silence, and after the 60 s wait the handshake gives up.
TEST(DtlsSession, RetransmissionTimerBacksOffAndGivesUp)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache{clock};
	DTLS_SESSION_FACTORY factory(clock, &cache);
	UDP_END c, s;
	auto client = factory.NewClient(c.fd, s.addr, s.len, {kPskKey, "device-1", {}});
	ASSERT_TRUE(client);
	ASSERT_TRUE(client->Handshake());
	std::int64_t start = clock.MonotonicMs();
	std::vector<std::int64_t> sentAt;
	std::int64_t gaveUpAt = -1;
	while(clock.MonotonicMs() - start < 200000) {
		if(!client->Tick()) {
			gaveUpAt = clock.MonotonicMs() - start;
			break;
		}
		for(std::string d; !(d = s.Recv(0)).empty();)
			sentAt.push_back(clock.MonotonicMs() - start);
		clock.AdvanceMs(100);
	}
	std::vector<std::int64_t> expected = {0, 1000, 3000, 7000, 15000, 31000, 63000};
	EXPECT_EQ(sentAt, expected);
	EXPECT_EQ(gaveUpAt, 123000);
	EXPECT_FALSE(client->Handshake());
	EXPECT_NE(client->Mode(), DTLS_PEER::kConnected);
}

// The server's key look-up decides who gets a session: an unknown identity ends the
// handshake with unknown_psk_identity; with the wrong key the client's Finished never
// verifies and is dropped like any forged record, so no session forms; without a look-up the one key serves any identity.
TEST(DtlsSession, ServerKeyLookup)
{
	auto lookup = [](std::string_view identity) { return identity == "device-1" ? kPskKey : std::string(); };
	struct ROW {
		const char* name;
		bool withLookup;
		std::string identity, key;
		bool connects;
		int serverAlert;
	} rows[] = {
	    {"known identity", true, "device-1", kPskKey, true, 0},
	    {"unknown identity", true, "stranger", kPskKey, false, 115},
	    {"wrong key", true, "device-1", "other key!", false, 0},
	    {"no look-up, any identity", false, "anyone", kPskKey, true, 0},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		PAIR pair(row.withLookup ? lookup : std::function<std::string(std::string_view)>(), row.identity, row.key);
		bool ok = pair.Run(nullptr, 5);
		EXPECT_EQ(ok, row.connects);
		if(!row.connects) {
			ASSERT_TRUE(pair.server);
			EXPECT_NE(pair.server->Mode(), DTLS_PEER::kConnected);
			if(row.serverAlert) {
				EXPECT_EQ(pair.server->Alert(), row.serverAlert);
				EXPECT_EQ(pair.client->Alert(), row.serverAlert) << "the device learns why";
			}
		}
		else
			pair.Exchange();
	}
}

// The stateless cookie exchange, with real ClientHellos of our client: only the hello that
// returns the cookie made for its own sender is admitted; a hello without one (or with a
// wrong one) is answered with a HelloVerifyRequest that copies its sequence numbers; other
// datagrams are dropped without an answer.
TEST(DtlsSession, AdmitOnlyWithTheSendersCookie)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	DTLS_SESSION_FACTORY factory(clock, &cache), otherProcess(clock, &cache);
	UDP_END c, s, other;
	auto client = factory.NewClient(c.fd, s.addr, s.len, {kPskKey, "device-1", {}});
	ASSERT_TRUE(client && client->Handshake());
	std::string first = s.Recv(1000);
	auto admit = [&](DTLS_SESSION_FACTORY& f, const std::string& d, const UDP_END& from) {
		return f.Admit(s.fd, from.addr, from.len, reinterpret_cast<const std::uint8_t*>(d.data()), d.size());
	};
	ASSERT_FALSE(admit(factory, first, c));
	std::string hvr = c.Recv(1000);
	DTLS_HELLO_VIEW hello;
	ASSERT_TRUE(ParseDtlsClientHello(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), hello));
	ASSERT_EQ(hvr.size(), 13u + 12 + 3 + DTLS_COOKIE::kLength);
	EXPECT_EQ(hvr.substr(0, 3), std::string("\x16\xFE\xFF", 3));
	EXPECT_EQ(hvr.substr(3, 8), first.substr(3, 8)) << "record sequence number copied";
	EXPECT_EQ(std::uint8_t(hvr[13]), 3);
	EXPECT_EQ(hvr.substr(17, 2), first.substr(17, 2)) << "message_seq copied";

	bool failed = false;
	FeedDatagram(*client, hvr, &failed);
	ASSERT_FALSE(failed);
	std::string withCookie = s.Recv(1000);
	ASSERT_TRUE(
	    ParseDtlsClientHello(reinterpret_cast<const std::uint8_t*>(withCookie.data()), withCookie.size(), hello));
	ASSERT_EQ(hello.cookie.size(), DTLS_COOKIE::kLength);

	std::string wrongCookie = withCookie, epoch1 = withCookie,
	            alert("\x15\xFE\xFD\0\0\0\0\0\0\0\x05\0\x02\x02\x28", 15);
	wrongCookie[std::size_t(hello.cookie.data() - withCookie.data())] ^= 1;
	epoch1[4] = 1;
	struct ROW {
		const char* name;
		std::string datagram;
		DTLS_SESSION_FACTORY* factory;
		const UDP_END* from;
		bool admitted, answered;
	} rows[] = {
	    {"the cookie of this sender", withCookie, &factory, &c, true, false},
	    {"the same hello from another port", withCookie, &factory, &other, false, true},
	    {"a cookie of another process", withCookie, &otherProcess, &c, false, true},
	    {"a cookie with one bit changed", wrongCookie, &factory, &c, false, true},
	    {"a hello in epoch 1", epoch1, &factory, &c, false, false},
	    {"a HelloVerifyRequest", hvr, &factory, &c, false, false},
	    {"an alert", alert, &factory, &c, false, false},
	    {"empty", std::string(), &factory, &c, false, false},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(admit(*row.factory, row.datagram, *row.from), row.admitted);
		EXPECT_EQ(!row.from->Recv(50).empty(), row.answered);
	}
	// Every cut of the admitted hello is refused without an answer.
	for(std::size_t n = 0; n < withCookie.size(); n++) {
		SCOPED_TRACE(n);
		EXPECT_FALSE(admit(factory, withCookie.substr(0, n), c));
	}
	EXPECT_TRUE(c.Recv(50).empty());
}
