// The automatic certificate of servers that have none of their own: made once per
// process, on a worker thread started by the first such server (not inside its Start),
// a certificate and an RSA key that belong together, sent by every later server.
// Key generation is slow under the sanitizers, so everything here shares one generation.

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "security/pki/certificate.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_handshake.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "tests/security/tls/tls_fixture.h"

namespace {

// A server engine whose own-certificate look-up the test can call.
class AUTO_SERVER : public TEST_TLS {
public:
	using TEST_TLS::TEST_TLS;
	const std::string& AwaitCertificate() { return hs_->OwnCertificate(true); }
};

struct SERVER_SEEN {
	bool readyAtStart = false;
	const std::string* certificate = nullptr;
	std::string copy;
};

} // namespace

TEST(TlsAutoCertificate, MadeOnceOnAWorkerAndServedByEveryServer)
{
	bool madeBefore = !AutoCertificate().empty();
	// Two servers without a certificate start at once on two threads.
	SERVER_SEEN seen[2];
	{
		std::thread threads[2];
		for(int i = 0; i < 2; i++)
			threads[i] = std::thread([&seen, i] {
				MEM_LINE in, out;
				AUTO_SERVER server(TLS_MODE_ACCEPT, &in, &out, false);
				EXPECT_TRUE(server.Start(false));
				seen[i].readyAtStart = !AutoCertificate().empty();
				seen[i].certificate = &server.AwaitCertificate();
				seen[i].copy = *seen[i].certificate;
			});
		for(std::thread& t : threads)
			t.join();
	}
	if(!madeBefore) { // Start returned long before a 2048-bit key could be ready.
		EXPECT_FALSE(seen[0].readyAtStart && seen[1].readyAtStart);
	}
	ASSERT_FALSE(AutoCertificate().empty());
	ASSERT_FALSE(AutoPrivateKey().empty());
	for(const SERVER_SEEN& s : seen) {
		EXPECT_EQ(s.certificate, &AutoCertificate());
		EXPECT_TRUE(s.copy == AutoCertificate());
	}

	CERTIFICATE cert;
	ASSERT_TRUE(cert.LoadDer(AutoCertificate()));
	EXPECT_EQ(cert.subject.organization, "Automatically Generated Certificate");
	EXPECT_TRUE(cert.IsValidNow(SystemClock()));
	RSA_PRIVATE_KEY key;
	ASSERT_TRUE(key.LoadDer(AutoPrivateKey()));
	EXPECT_EQ(cert.exponent, 65537);
	EXPECT_EQ(key.ModulusBytes(), 256u);
	std::string digest = Sha256Of("the key signs for the certificate");
	std::string signature = RsaPkcs1Sign(key, RSA_HASH::kSha256, digest);
	EXPECT_TRUE(RsaPkcs1Verify(cert.modulus, std::uint32_t(cert.exponent), RSA_HASH::kSha256, digest, signature));

	// A later server sends the same certificate and signs its TLS 1.3 CertificateVerify
	// with the matching key; a client that trusts that certificate completes.
	TLS_TRUST_STORE trust;
	ASSERT_TRUE(trust.AddDer(AutoCertificate()));
	TLS_SESSION_CACHE cache(SystemClock());
	MEM_LINE toServer, toClient;
	TEST_TLS client(TLS_MODE_CONNECT, &toClient, &toServer, false);
	TEST_TLS server(TLS_MODE_ACCEPT, &toServer, &toClient, false);
	client.SetTrustStore(&trust);
	ASSERT_TRUE(client.Start(false));
	ASSERT_TRUE(server.Start(false));
	ASSERT_TRUE(PumpHandshake(client, server)) << client.errorText << " / " << server.errorText;
	EXPECT_EQ(client.GetVersion(), kTls13);
	EXPECT_TRUE(client.GetPeerCertificate() == AutoCertificate());
}
