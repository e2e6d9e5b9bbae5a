// The client's own certificate, sent when a server asks for one: OpenSSL's s_server and
// gnutls-serv demand a certificate signed by the test authority and check the client's
// CertificateVerify, under every version and signature scheme the client signs with.

#include <gtest/gtest.h>

#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "tests/security/tls/tls_peer_runs.h"

namespace {

enum class IDENTITY { kTrusted, kUntrusted, kNone };

ENGINE_SETUP WithIdentity(IDENTITY identity)
{
	return [identity](TEST_TLS& client) {
		const TEST_PKI& pki = TestPki();
		if(identity == IDENTITY::kTrusted) {
			client.certificate = pki.serverCertDer;
			client.privateKey = pki.serverKeyDer;
		}
		else if(identity == IDENTITY::kUntrusted) {
			client.certificate = pki.untrustedCertDer;
			client.privateKey = pki.untrustedKeyDer;
		}
	};
}

} // namespace

TEST(TlsClientCertificate, OpenSslServerAsksForOne)
{
	struct ROW {
		const char* name;
		std::vector<std::string> args;
		IDENTITY identity;
		std::uint32_t version;
	} rows[] = {
	    {"TLS 1.3", {"-Verify", "1", "-tls1_3"}, IDENTITY::kTrusted, kTls13},
	    {"TLS 1.2, rsa_pss_rsae_sha256",
	     {"-Verify", "1", "-tls1_2", "-cipher", "AES128-GCM-SHA256"},
	     IDENTITY::kTrusted,
	     kTls12},
	    {"TLS 1.2, rsa_pkcs1_sha256 only",
	     {"-Verify", "1", "-tls1_2", "-cipher", "AES128-SHA256", "-client_sigalgs", "RSA+SHA256"},
	     IDENTITY::kTrusted,
	     kTls12},
	    {"TLS 1.1, MD5 and SHA-1",
	     {"-Verify", "1", "-tls1_1", "-cipher", "AES128-SHA:@SECLEVEL=0"},
	     IDENTITY::kTrusted,
	     kTls11},
	    {"TLS 1.0, MD5 and SHA-1",
	     {"-Verify", "1", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0"},
	     IDENTITY::kTrusted,
	     kTls10},
	    // The server must really check what it gets: an untrusted certificate and no
	    // certificate at all are both refused.
	    {"TLS 1.3, untrusted", {"-Verify", "1", "-tls1_3"}, IDENTITY::kUntrusted, 0},
	    {"TLS 1.2, untrusted", {"-Verify", "1", "-tls1_2"}, IDENTITY::kUntrusted, 0},
	    {"TLS 1.3, none", {"-Verify", "1", "-tls1_3"}, IDENTITY::kNone, 0},
	    {"TLS 1.2, none", {"-Verify", "1", "-tls1_2"}, IDENTITY::kNone, 0},
	    // A request that names no scheme the client can sign with gets an empty list,
	    // which a server that only asks accepts.
	    {"TLS 1.3, ECDSA only, optional",
	     {"-verify", "1", "-tls1_3", "-client_sigalgs", "ECDSA+SHA256"},
	     IDENTITY::kTrusted,
	     kTls13},
	    {"TLS 1.2, ECDSA only, optional",
	     {"-verify", "1", "-tls1_2", "-client_sigalgs", "ECDSA+SHA256"},
	     IDENTITY::kTrusted,
	     kTls12},
	    {"TLS 1.3, ECDSA only, required",
	     {"-Verify", "1", "-tls1_3", "-client_sigalgs", "ECDSA+SHA256"},
	     IDENTITY::kTrusted,
	     0},
	};

	const TEST_PKI& pki = TestPki();
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<std::string> args = {"-CAfile", pki.caFile, "-verify_return_error", "-verify_quiet"};
		args.insert(args.end(), row.args.begin(), row.args.end());
		std::vector<CLIENT_RUN> runs;
		bool refused = row.version == 0;
		RunAgainstOpenSslServer(args, {1, 16385}, runs, 1, WithIdentity(row.identity), refused);
		if(runs.size() != 1u) {
			ADD_FAILURE() << "no run";
			continue;
		}
		EXPECT_EQ(runs[0].connected, !refused);
		if(!refused) {
			EXPECT_EQ(runs[0].version, row.version);
		}
	}
}

TEST(TlsClientCertificate, GnuTlsServerRequiresOne)
{
	struct ROW {
		const char* name;
		const char* priority;
		IDENTITY identity;
		bool accepted;
	} rows[] = {
	    {"TLS 1.3", "NORMAL:-VERS-ALL:+VERS-TLS1.3", IDENTITY::kTrusted, true},
	    {"TLS 1.2", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA", IDENTITY::kTrusted, true},
	    {"TLS 1.2, rsa_pkcs1_sha256 only", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA:-SIGN-ALL:+SIGN-RSA-SHA256",
	     IDENTITY::kTrusted, true},
	    {"TLS 1.3, none", "NORMAL:-VERS-ALL:+VERS-TLS1.3", IDENTITY::kNone, false},
	    {"TLS 1.2, none", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA", IDENTITY::kNone, false},
	};
	const TEST_PKI& pki = TestPki();
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		PEER_PROCESS peer({"gnutls-serv", "-p", "{port}", "--echo", "--x509certfile", pki.serverCertFile,
		                   "--x509keyfile", pki.serverKeyFile, "--x509cafile", pki.caFile, "--require-client-cert",
		                   "--verify-client-cert", std::string("--priority=") + row.priority},
		                  TcpListening());
		ASSERT_TRUE(peer.Ready()) << peer.Failure();
		int fd = ConnectLoopback(peer.Port(), false);
		ASSERT_GE(fd, 0);
		TEST_TLS client(TLS_MODE_CONNECT, fd, false);
		client.host = "localhost";
		client.SetTrustStore(&TestTrust());
		WithIdentity(row.identity)(client);
		ASSERT_TRUE(client.Start(false));
		bool connected = DriveHandshake(client);
		std::string line = Payload(99, 5) + "\n";
		// Under TLS 1.3 the client finishes before the server has judged its certificate, so
		// only an echo shows that the server accepted the connection.
		connected = connected && client.Send(line.data(), int(line.size())) == int(line.size()) &&
		            client.ReadExactly(line.size(), 3000) == line;
		EXPECT_EQ(connected, row.accepted) << client.errorText << "\n" << peer.Output();
	}
}
