// DTLS sessions behind the socket seam against OpenSSL over loopback: our client against
// s_server, our listener (cookie exchange, then a server session) against s_client, each
// directly and through a relay that loses the first copy of every handshake datagram and
// a fifth of the rest (seeded: the same datagrams are lost on every run).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/clock.h"
#include "security/tls/dtls_peer.h"
#include "security/tls/tls_session_cache.h"
#include "tests/security/tls/dtls_fixture.h"
#include "tests/security/tls/tls_fixture.h"
#include "tests/support/wait_until.h"

namespace {

const char* const kKeyHex = "73656372657420707368"; // "secret psh"

// Forwards datagrams between a client (whoever sends to `front` first) and a server at
// `server`, losing those the link drops. Direction 0 is client to server.
struct RELAY {
	RELAY(int serverPort, LOSSY_LINK* lossy) : link(lossy) { server = LoopbackAddr(serverPort, &serverLen); }

	void Pump()
	{
		sockaddr_storage from{};
		socklen_t fromLen = 0;
		for(std::string d; !(d = front.Recv(0, &from, &fromLen)).empty();) {
			client = from;
			clientLen = fromLen;
			if(!link || !link->Drop(0, d))
				back.SendTo(d, server, serverLen);
		}
		for(std::string d; !(d = back.Recv(0)).empty();) {
			toClient.push_back(d);
			if(clientLen && (!link || !link->Drop(1, d)))
				front.SendTo(d, client, clientLen);
		}
	}

	UDP_END front, back;
	sockaddr_storage server{}, client{};
	socklen_t serverLen = 0, clientLen = 0;
	LOSSY_LINK* link;
	std::vector<std::string> toClient;
};

// Runs `step` (relay and session work) until `done` or the time is up. OpenSSL backs off
// from 1 s as we do, so a handshake that loses a datagram of every flight takes seconds;
// the seeds above cost 10 to 15 s, the limit leaves room for the timing of the peer.
bool Until(const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs = 60000)
{
	return WaitUntil(done, std::chrono::milliseconds(timeoutMs), step, std::chrono::milliseconds(0));
}

} // namespace

TEST(DtlsInteropOpenSsl, OurClient)
{
	for(bool lossy : {false, true}) {
		SCOPED_TRACE(lossy ? "lossy relay" : "direct relay");
		TLS_SESSION_CACHE cache(SystemClock());
		DTLS_SESSION_FACTORY factory(SystemClock(), &cache);
		PEER_PROCESS peer({"openssl", "s_server", "-dtls1_2", "-accept", "{port}", "-nocert", "-psk", kKeyHex,
		                   "-psk_identity", "device-1", "-cipher", "PSK-AES128-CCM8", "-quiet", "-naccept", "1"},
		                  UdpBound(true));
		ASSERT_TRUE(peer.Ready()) << peer.Failure();
		LOSSY_LINK link(4, 20);
		RELAY relay(peer.Port(), lossy ? &link : nullptr);
		UDP_END c;
		auto client = factory.NewClient(c.fd, relay.front.addr, relay.front.len, {"secret psh", "device-1", {}});
		ASSERT_TRUE(client && client->Handshake());
		bool failed = false;
		std::string got;
		auto step = [&] {
			relay.Pump();
			if(std::string d = c.Recv(5); !d.empty())
				got += FeedDatagram(*client, d, &failed);
			failed = failed || !client->Tick();
		};
		ASSERT_TRUE(Until(step, [&] { return failed || client->Mode() == DTLS_PEER::kConnected; }));
		ASSERT_FALSE(failed) << "alert " << client->Alert() << "\n" << peer.Output();
		if(lossy) {
			EXPECT_GT(link.dropped, 3);
		}
		const std::string up = "from our client\n";
		ASSERT_EQ(client->WriteData(reinterpret_cast<const std::uint8_t*>(up.data()), up.size()), int(up.size()));
		ASSERT_TRUE(Until(
		    step, [&] { return peer.Output().find(up) != std::string::npos; }, 10000))
		    << peer.Output();
		peer.WriteStdin("from s_server\n");
		EXPECT_TRUE(Until(
		    step, [&] { return got.find("from s_server") != std::string::npos; }, 10000))
		    << got;
	}
}

TEST(DtlsInteropOpenSsl, OurListener)
{
	for(bool lossy : {false, true}) {
		SCOPED_TRACE(lossy ? "lossy relay" : "direct relay");
		TLS_SESSION_CACHE cache(SystemClock());
		DTLS_SESSION_FACTORY factory(SystemClock(), &cache);
		UDP_END s;
		LOSSY_LINK link(3, 20);
		RELAY relay(s.Port(), lossy ? &link : nullptr);
		PEER_PROCESS peer({"openssl", "s_client", "-dtls1_2", "-connect",
		                   "127.0.0.1:" + std::to_string(relay.front.Port()), "-psk", kKeyHex, "-psk_identity",
		                   "device-1", "-cipher", "PSK-AES128-CCM8", "-quiet", "-nocommands"},
		                  true);
		DTLS_KEYS keys;
		keys.PskLookup = [](std::string_view identity) {
			return identity == "device-1" ? std::string("secret psh") : std::string();
		};
		std::unique_ptr<DTLS_PEER> server;
		bool failed = false;
		std::string got;
		auto step = [&] {
			relay.Pump();
			sockaddr_storage from{};
			socklen_t fromLen = 0;
			if(std::string d = s.Recv(5, &from, &fromLen); !d.empty()) {
				auto* bytes = reinterpret_cast<const std::uint8_t*>(d.data());
				if(!server && factory.Admit(s.fd, from, fromLen, bytes, d.size()))
					server = factory.NewServer(s.fd, from, fromLen, keys);
				if(server)
					got += FeedDatagram(*server, d, &failed);
			}
			failed = failed || (server && !server->Tick());
		};
		ASSERT_TRUE(Until(step, [&] { return failed || (server && server->Mode() == DTLS_PEER::kConnected); }))
		    << peer.Output();
		ASSERT_FALSE(failed) << "alert " << server->Alert() << "\n" << peer.Output();
		ASSERT_FALSE(relay.toClient.empty());
		ASSERT_GE(relay.toClient[0].size(), 14u);
		EXPECT_EQ(std::uint8_t(relay.toClient[0][13]), 3) << "the first answer is a HelloVerifyRequest";
		peer.WriteStdin("from s_client\n");
		ASSERT_TRUE(Until(
		    step, [&] { return got.find("from s_client") != std::string::npos; }, 10000))
		    << peer.Output();
		const std::string down = "from our listener\n";
		ASSERT_EQ(server->WriteData(reinterpret_cast<const std::uint8_t*>(down.data()), down.size()), int(down.size()));
		EXPECT_TRUE(Until(
		    step, [&] { return peer.Output().find(down) != std::string::npos; }, 10000))
		    << peer.Output();
	}
}
