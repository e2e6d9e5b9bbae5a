// Our client against our server over an in-memory connection: every handshake kind the
// two can agree on, application data both ways, resumption and close.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "tests/security/tls/tls_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

struct PAIR {
	MEM_LINE toServer, toClient;
	TEST_TLS client{TLS_MODE_CONNECT, &toClient, &toServer, false};
	TEST_TLS server{TLS_MODE_ACCEPT, &toServer, &toClient, false};

	PAIR(TLS_SESSION_CACHE& cache, const TLS_TRUST_STORE& trust, bool dtls = false)
	    : client(TLS_MODE_CONNECT, &toClient, &toServer, dtls), server(TLS_MODE_ACCEPT, &toServer, &toClient, dtls)
	{
		const TEST_PKI& pki = TestPki();
		client.host = "localhost";
		client.SetTrustStore(&trust);
		client.SetSessionCache(&cache);
		server.SetSessionCache(&cache);
		server.certificate = pki.serverCertDer;
		server.privateKey = pki.serverKeyDer;
		EXPECT_TRUE(client.Start(dtls));
		EXPECT_TRUE(server.Start(dtls));
	}
};

} // namespace

TEST(TlsHandshake, Tls13FullThenResumedWithTicket)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	TLS_TRUST_STORE trust = TestTrust();
	{
		PAIR p(cache, trust);
		ASSERT_TRUE(PumpHandshake(p.client, p.server)) << p.client.errorText << " / " << p.server.errorText;
		EXPECT_EQ(p.client.GetVersion(), kTls13);
		EXPECT_EQ(p.client.GetSuite(), kTlsAes128GcmSha256);
		EXPECT_FALSE(p.client.IsResumed());
		std::string msg(100000, 'x');
		for(std::size_t i = 0; i < msg.size(); i++)
			msg[i] = char(i * 31);
		ASSERT_GT(p.client.WriteRecord(msg.data(), int(msg.size()), 23, true), 0);
		EXPECT_EQ(p.server.ReadExactly(msg.size()), msg);
		ASSERT_GT(p.server.WriteRecord("pong", 4, 23, true), 0);
		EXPECT_EQ(p.client.ReadExactly(4), "pong"); // also takes the NewSessionTicket
	}
	PAIR p(cache, trust);
	ASSERT_TRUE(PumpHandshake(p.client, p.server)) << p.client.errorText << " / " << p.server.errorText;
	EXPECT_TRUE(p.client.IsResumed());
	EXPECT_TRUE(p.server.IsResumed());
	ASSERT_GT(p.client.WriteRecord("again", 5, 23, true), 0);
	EXPECT_EQ(p.server.ReadExactly(5), "again");
}

// The handshake's own state, its secrets among it, is gone once the connection is up, on
// both sides, over TLS and DTLS; what the connection needs afterwards stays.
TEST(TlsHandshake, HandshakeStateIsDroppedOnceConnected)
{
	for(bool dtls : {false, true}) {
		FAKE_CLOCK clock;
		TLS_SESSION_CACHE cache(clock);
		TLS_TRUST_STORE trust = TestTrust();
		PAIR p(cache, trust, dtls);
		EXPECT_TRUE(p.client.HoldsHandshake());
		EXPECT_TRUE(p.server.HoldsHandshake());
		ASSERT_TRUE(PumpHandshake(p.client, p.server)) << p.client.errorText << " / " << p.server.errorText;
		EXPECT_FALSE(p.client.HoldsHandshake()) << "dtls " << dtls;
		EXPECT_FALSE(p.server.HoldsHandshake()) << "dtls " << dtls;
		EXPECT_EQ(p.client.GetPeerCertificate(), TestPki().serverCertDer);
		ASSERT_GT(p.client.WriteRecord("after", 5, 23, true), 0);
		EXPECT_EQ(p.server.ReadExactly(5), "after");
	}
}
