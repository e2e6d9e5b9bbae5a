// Interoperability over loopback: our engine against OpenSSL's s_server / s_client and
// GnuTLS's gnutls-serv / gnutls-cli, started and stopped by the test on free ports.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/clock.h"
#include "security/tls_session_cache.h"
#include "security/tls_suite.h"
#include "security/tls_trust.h"
#include "tests/security/tls_fixture.h"

namespace {

const TLS_TRUST_STORE& Trust()
{
	static const TLS_TRUST_STORE t = [] {
		TLS_TRUST_STORE s;
		s.AddPem(TestPki().caPem);
		return s;
	}();
	return t;
}

std::string Payload(std::size_t n, int seed)
{
	std::string s(n, '\0');
	for(std::size_t i = 0; i < n; i++)
		s[i] = char('a' + (i * 7 + std::size_t(seed)) % 26); // printable: the peers print what they get
	return s;
}

// Waits until the peer printed at least `n` bytes after `mark`.
std::string PeerReceived(PEER_PROCESS& peer, std::size_t skip, std::size_t n, int timeoutMs = 10000)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	std::string out;
	while(std::chrono::steady_clock::now() < end) {
		out = peer.Output();
		if(out.size() >= skip + n)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return out.size() > skip ? out.substr(skip) : std::string();
}

struct CLIENT_RUN {
	bool connected = false;
	bool resumed = false;
	std::uint32_t suite = 0;
	std::uint32_t version = 0;
	bool etm = false;
};

// Our client against an OpenSSL s_server started with `serverArgs`; each payload goes both
// ways byte for byte. Two connections when `twice` (the second should resume).
void RunAgainstOpenSslServer(const std::vector<std::string>& serverArgs, const std::vector<std::size_t>& sizes,
                             std::vector<CLIENT_RUN>& runs, int connections)
{
	const TEST_PKI& pki = TestPki();
	int port = FreePort(false);
	std::vector<std::string> argv = {"openssl", "s_server", "-accept", std::to_string(port), "-cert", pki.serverCertFile,
	                                 "-key", pki.serverKeyFile, "-quiet", "-naccept", std::to_string(connections)};
	argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
	PEER_PROCESS peer(argv, true);
	TLS_SESSION_CACHE cache(SystemClock());
	for(int c = 0; c < connections; c++) {
		int fd = ConnectLoopback(port, false);
		ASSERT_GE(fd, 0);
		TEST_TLS client(TLS_MODE_CONNECT, fd, false);
		client.host = "localhost";
		client.SetTrustStore(&Trust());
		client.SetSessionCache(&cache);
		ASSERT_TRUE(client.Start(false));
		CLIENT_RUN run;
		run.connected = DriveHandshake(client);
		ASSERT_TRUE(run.connected) << client.errorCode << " " << client.errorText << "\n" << peer.Output();
		run.resumed = client.IsResumed();
		run.suite = client.GetSuite();
		run.version = client.GetVersion();
		run.etm = client.EncryptThenMac();
		std::size_t seen = peer.Output().size();
		for(std::size_t n : sizes) {
			SCOPED_TRACE(n);
			std::string up = Payload(n, int(n));
			ASSERT_EQ(client.Send(up.data(), int(up.size())), int(up.size()));
			EXPECT_EQ(PeerReceived(peer, seen, n), up);
			seen += n;
			std::string down = Payload(n, int(n) + 3);
			peer.WriteStdin(down);
			EXPECT_EQ(client.ReadExactly(n), down);
		}
		client.Close();
		runs.push_back(run);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
}

} // namespace

TEST(TlsInteropOpenSsl, ClientTls13)
{
	std::vector<CLIENT_RUN> runs;
	RunAgainstOpenSslServer({"-tls1_3"}, {1, 16384, 16385, 100000}, runs, 2);
	ASSERT_EQ(runs.size(), 2u);
	EXPECT_EQ(runs[0].version, kTls13);
	EXPECT_EQ(runs[0].suite, kTlsAes128GcmSha256);
	EXPECT_FALSE(runs[0].resumed);
	EXPECT_TRUE(runs[1].resumed);
}
