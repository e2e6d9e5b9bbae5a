// Interoperability over loopback: our engine against OpenSSL's s_server / s_client and
// GnuTLS's gnutls-serv / gnutls-cli, started and stopped by the test on free ports.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/clock.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "tests/security/tls/tls_fixture.h"
#include "tests/security/tls/tls_peer_runs.h"

TEST(TlsInteropOpenSsl, ClientTls13)
{
	std::vector<CLIENT_RUN> runs;
	// A record holds at most 16,384 bytes of plaintext. 16384 just fills one, 16385 spills a
	// single byte into a second, and 100000 needs seven: six full ones make 98,304 and 1,696 are
	// left. The last argument asks for two connections, so that the second can resume the first.
	RunAgainstOpenSslServer({"-tls1_3"}, {1, 16384, 16385, 100000}, runs, 2);
	// Stops the test here if a run is missing, since the lines below index both.
	ASSERT_EQ(runs.size(), 2u);
	EXPECT_EQ(runs[0].version, kTls13);
	EXPECT_EQ(runs[0].suite, kTlsAes128GcmSha256);
	EXPECT_FALSE(runs[0].resumed);
	EXPECT_TRUE(runs[1].resumed);
}

// TLS 1.2 suites, with and without encrypt_then_mac, resumed by ticket and by session id.
TEST(TlsInteropOpenSsl, ClientTls12Suites)
{
	// `etm` is true for the CBC suites unless the server is told -no_etm. It is false for GCM,
	// which has no separate MAC for the extension to reorder. The -no_ticket rows leave the
	// session id as the only way to resume.
	struct ROW {
		const char* name;
		std::vector<std::string> args;
		std::uint32_t suite;
		bool etm;
	} rows[] = {
	    {"AES128-SHA", {"-tls1_2", "-cipher", "AES128-SHA"}, kTlsRsaAes128CbcSha, true},
	    {"AES128-SHA no etm", {"-tls1_2", "-cipher", "AES128-SHA", "-no_etm"}, kTlsRsaAes128CbcSha, false},
	    {"AES128-SHA256", {"-tls1_2", "-cipher", "AES128-SHA256"}, kTlsRsaAes128CbcSha256, true},
	    {"AES128-SHA256 no etm, session id",
	     {"-tls1_2", "-cipher", "AES128-SHA256", "-no_etm", "-no_ticket"},
	     kTlsRsaAes128CbcSha256,
	     false},
	    {"AES128-GCM-SHA256", {"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, kTlsRsaAes128GcmSha256, false},
	    {"AES128-GCM-SHA256 session id",
	     {"-tls1_2", "-cipher", "AES128-GCM-SHA256", "-no_ticket"},
	     kTlsRsaAes128GcmSha256,
	     false},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<CLIENT_RUN> runs;
		RunAgainstOpenSslServer(row.args, {1, 16385, 100000}, runs, 2);
		ASSERT_EQ(runs.size(), 2u);
		EXPECT_EQ(runs[0].version, kTls12);
		EXPECT_EQ(runs[0].suite, row.suite);
		EXPECT_EQ(runs[0].etm, row.etm);
		EXPECT_FALSE(runs[0].resumed);
		EXPECT_TRUE(runs[1].resumed);
		// The resumed connection has to settle on the same MAC order as the first, or its records
		// could not be read.
		EXPECT_EQ(runs[1].etm, row.etm);
	}
}

// Here resumption is judged by what the peer reports, so it doesn't rest on our server's own view.
TEST(TlsInteropOpenSsl, ServerTls13)
{
	std::vector<SERVER_RUN> runs;
	RunOpenSslClient({"-tls1_3"}, {1, 16384, 16385, 100000}, runs, 2);
	ASSERT_EQ(runs.size(), 2u);
	EXPECT_EQ(runs[0].version, kTls13);
	EXPECT_FALSE(runs[0].peerSaysReused);
	EXPECT_TRUE(runs[1].peerSaysReused);
}

TEST(TlsInteropOpenSsl, ServerTls12Suites)
{
	// The -no_etm rows expect the same suite as their neighbours. Whether encrypt_then_mac was
	// agreed is not compared here.
	struct ROW {
		const char* name;
		std::vector<std::string> args;
		std::uint32_t suite;
	} rows[] = {
	    {"AES128-SHA", {"-tls1_2", "-cipher", "AES128-SHA"}, kTlsRsaAes128CbcSha},
	    {"AES128-SHA no etm", {"-tls1_2", "-cipher", "AES128-SHA", "-no_etm"}, kTlsRsaAes128CbcSha},
	    {"AES128-SHA256", {"-tls1_2", "-cipher", "AES128-SHA256"}, kTlsRsaAes128CbcSha256},
	    {"AES128-SHA256 no etm", {"-tls1_2", "-cipher", "AES128-SHA256", "-no_etm"}, kTlsRsaAes128CbcSha256},
	    {"AES128-GCM-SHA256", {"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, kTlsRsaAes128GcmSha256},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<SERVER_RUN> runs;
		RunOpenSslClient(row.args, {1, 16385, 100000}, runs, 2);
		ASSERT_EQ(runs.size(), 2u);
		EXPECT_EQ(runs[0].version, kTls12);
		EXPECT_EQ(runs[0].suite, row.suite);
		EXPECT_FALSE(runs[0].peerSaysReused);
		EXPECT_TRUE(runs[1].peerSaysReused);
	}
}

// DTLS 1.2 with a pre-shared key and TLS_PSK_WITH_AES_128_CCM_8, as devices speak it.
TEST(TlsInteropOpenSsl, DtlsPskClient)
{
	// Ready once its socket is bound: the ClientHello waits in it however late s_server reads.
	PEER_PROCESS peer({"openssl", "s_server", "-dtls1_2", "-accept", "{port}", "-nocert", "-psk",
	                   "73656372657420707368", "-psk_identity", "device-1", "-cipher", "PSK-AES128-CCM8", "-quiet",
	                   "-naccept", "1"},
	                  UdpBound(true));
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	int fd = ConnectLoopback(peer.Port(), true);
	ASSERT_GE(fd, 0);
	TEST_TLS client(TLS_MODE_CONNECT, fd, true);
	// s_server takes the key as hex digits and SetPsk takes it as raw bytes, so a change of key or
	// identity has to be made in both places.
	client.SetPsk("secret psh", "device-1");
	ASSERT_TRUE(client.Start(true));
	ASSERT_TRUE(DriveHandshake(client)) << client.errorCode << " " << client.errorText << "\n" << peer.Output();
	EXPECT_EQ(client.GetVersion(), kDtls12);
	EXPECT_EQ(client.GetSuite(), kTlsPskAes128Ccm8);
	// Marks where the payload starts in the peer's output, so that anything printed during the
	// handshake isn't counted. It moves on by `n` after each round.
	std::size_t seen = peer.Output().size();
	// Both sizes fit in one datagram, as they must: a DTLS record can't be spread over two.
	for(std::size_t n : {1u, 1000u}) {
		std::string up = Payload(n, 1);
		ASSERT_EQ(client.Send(up.data(), int(up.size())), int(up.size()));
		std::string got = PeerReceived(peer, seen, n);
		EXPECT_TRUE(got == up) << "peer received " << got.size() << " of " << n;
		seen += n;
		std::string down = Payload(n, 2);
		peer.WriteStdin(down);
		got = client.ReadExactly(n);
		EXPECT_TRUE(got == down) << "received " << got.size() << " of " << n;
	}
	client.Close();
}

namespace {

// Knows the one identity s_client is started with and returns an empty key for any other. The
// context pointer goes unused; the test registers a null one.
std::string LookupDeviceKey(void*, std::string_view identity)
{
	return identity == "device-1" ? std::string("secret psh") : std::string();
}

} // namespace

// The socket is bound before s_client starts, so the port can go on its command line and the first
// ClientHello waits in the socket until the test looks at it.
TEST(TlsInteropOpenSsl, DtlsPskServer)
{
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof a;
	ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
	ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
	int port = ntohs(a.sin_port);
	// -quiet keeps session details out of the output that is searched below. -nocommands makes
	// s_client send its input as data, where it could otherwise take a line starting with a letter
	// such as Q as a command.
	PEER_PROCESS peer({"openssl", "s_client", "-dtls1_2", "-connect", "127.0.0.1:" + std::to_string(port), "-psk",
	                   "73656372657420707368", "-psk_identity", "device-1", "-cipher", "PSK-AES128-CCM8", "-quiet",
	                   "-nocommands"},
	                  true);
	// The first datagram names the peer; the socket is then connected to it.
	pollfd p{fd, POLLIN, 0};
	ASSERT_GT(poll(&p, 1, 5000), 0);
	sockaddr_in from{};
	socklen_t fromLen = sizeof from;
	char probe;
	// One byte is enough, as only the sender's address is wanted. MSG_PEEK leaves the datagram
	// queued; without it the engine would miss the first ClientHello and depend on the client
	// sending it again.
	ASSERT_GE(recvfrom(fd, &probe, 1, MSG_PEEK, reinterpret_cast<sockaddr*>(&from), &fromLen), 0);
	// RawSend uses send, which has no address argument, so the socket must have a fixed peer.
	// Connecting it also keeps out datagrams from other senders.
	ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&from), fromLen), 0);
	// The engine's reads expect an empty socket to answer at once. From the next line on, `server`
	// owns the descriptor and closes it.
	fcntl(fd, F_SETFL, O_NONBLOCK);
	TEST_TLS server(TLS_MODE_ACCEPT, fd, true);
	server.SetPskLookup(LookupDeviceKey, nullptr);
	ASSERT_TRUE(server.Start(true));
	ASSERT_TRUE(DriveHandshake(server)) << server.errorCode << " " << server.errorText << "\n" << peer.Output();
	EXPECT_EQ(server.GetSuite(), kTlsPskAes128Ccm8);
	for(std::size_t n : {1u, 1000u}) {
		std::string up = Payload(n, 3);
		peer.WriteStdin(up);
		std::string got = server.ReadExactly(n);
		EXPECT_TRUE(got == up) << "received " << got.size() << " of " << n;
		std::string down = Payload(n, 4);
		ASSERT_EQ(server.Send(down.data(), int(down.size())), int(down.size()));
		// Looks for the whole payload anywhere in the output, so no start offset is needed as in
		// the client test.
		EXPECT_TRUE(WaitForOutput(peer, down));
	}
}

namespace {

// Counts include the closing newline the tests add, so size 1 is a bare newline. 16385 puts one
// byte into a second record.
constexpr std::size_t kGnuTlsSizes[] = {1, 1000, 16384, 16385, 100000};

} // namespace

// Our client against gnutls-serv in echo mode; two connections, the second resumes.
TEST(TlsInteropGnuTls, Client)
{
	// The priority strings for 1.2 and below clear the versions, ciphers, MACs and key exchanges
	// and add back one of each, which leaves a single suite to agree on. The 1.3 rows fix only the
	// version. `etm` is true only in the CBC rows without %NO_ETM.
	struct ROW {
		const char* name;
		const char* priority;
		bool requestCert;
		std::uint32_t version, suite;
		bool etm;
	} rows[] = {
	    {"TLS 1.3", "NORMAL:-VERS-ALL:+VERS-TLS1.3", false, kTls13, kTlsAes128GcmSha256, false},
	    {"TLS 1.3, certificate requested", "NORMAL:-VERS-ALL:+VERS-TLS1.3", true, kTls13, kTlsAes128GcmSha256, false},
	    {"AES-128-CBC-SHA1", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
	     false, kTls12, kTlsRsaAes128CbcSha, true},
	    {"AES-128-CBC-SHA1 no etm",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA:%NO_ETM", false, kTls12,
	     kTlsRsaAes128CbcSha, false},
	    {"AES-128-CBC-SHA256, certificate requested",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256:-KX-ALL:+RSA", true, kTls12,
	     kTlsRsaAes128CbcSha256, true},
	    {"AES-128-GCM", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:+AEAD:-KX-ALL:+RSA", false,
	     kTls12, kTlsRsaAes128GcmSha256, false},
	    {"TLS 1.1", "NORMAL:-VERS-ALL:+VERS-TLS1.1:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA", false, kTls11,
	     kTlsRsaAes128CbcSha, true},
	    {"TLS 1.0 no etm, certificate requested",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA:%NO_ETM", true, kTls10,
	     kTlsRsaAes128CbcSha, false},
	};
	const TEST_PKI& pki = TestPki();
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<std::string> argv = {"gnutls-serv",
		                                 "-p",
		                                 "{port}",
		                                 "--echo",
		                                 "--x509certfile",
		                                 pki.serverCertFile,
		                                 "--x509keyfile",
		                                 pki.serverKeyFile,
		                                 std::string("--priority=") + row.priority};
		// Without -a gnutls-serv asks for a client certificate. The client below has none set, and
		// its handshake must still finish.
		if(!row.requestCert)
			argv.push_back("-a");
		PEER_PROCESS peer(argv, TcpListening());
		ASSERT_TRUE(peer.Ready()) << peer.Failure();
		// Shared by the two connections of a row, so the second finds the session of the first. A
		// new cache for each row keeps its first connection from resuming a session of the row
		// before.
		TLS_SESSION_CACHE cache(SystemClock());
		for(int c = 0; c < 2; c++) {
			int fd = ConnectLoopback(peer.Port(), false);
			ASSERT_GE(fd, 0);
			TEST_TLS client(TLS_MODE_CONNECT, fd, false);
			client.host = "localhost";
			client.SetTrustStore(&TestTrust());
			client.SetSessionCache(&cache);
			ASSERT_TRUE(client.Start(false));
			ASSERT_TRUE(DriveHandshake(client)) << client.errorCode << " " << client.errorText << "\n" << peer.Output();
			EXPECT_EQ(client.GetVersion(), row.version);
			EXPECT_EQ(client.GetSuite(), row.suite);
			EXPECT_EQ(client.EncryptThenMac(), row.etm);
			EXPECT_EQ(client.IsResumed(), c == 1);
			// gnutls-serv echoes whole lines, so each payload ends in one; the long
			// ones go out and come back in records of the full 16,384 bytes.
			for(std::size_t n : kGnuTlsSizes) {
				std::string up = Payload(n - 1, 7) + "\n";
				ASSERT_EQ(client.Send(up.data(), int(up.size())), int(up.size()));
				// gnutls-serv prints what it receives: its output pipe is drained
				// while waiting, or a full pipe would stop it.
				std::string got;
				// Up to 100 reads of 100 ms each allow about 10 s per payload. Each asks only for
				// the bytes still missing.
				for(int i = 0; i < 100 && got.size() < n; i++) {
					peer.Output();
					got += client.ReadExactly(n - got.size(), 100);
				}
				EXPECT_TRUE(got == up) << "echoed " << got.size() << " of " << n << " state " << client.GetState()
				                       << " " << client.errorText;
				// After a mismatch, late bytes of this echo would be read as part of the next one
				// and make every further size fail as well.
				if(got != up)
					break;
			}
			client.Close();
		}
	}
}

// gnutls-cli against our server: data both ways and "--resume".
TEST(TlsInteropGnuTls, Server)
{
	const TEST_PKI& pki = TestPki();
	for(const char* priority :
	    {"NORMAL:-VERS-ALL:+VERS-TLS1.3",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:+AEAD:-KX-ALL:+RSA",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256:-KX-ALL:+RSA",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.1:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
	     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA:%NO_ETM"}) {
		SCOPED_TRACE(priority);
		int port = 0;
		// Opened before gnutls-cli starts, so its connection can't be refused. Both of its
		// connections arrive on this one listener.
		int listener = ListenLoopback(&port);
		TLS_SESSION_CACHE cache(SystemClock());
		PEER_PROCESS peer({"gnutls-cli", "-p", std::to_string(port), "127.0.0.1", "--x509cafile", pki.caFile,
		                   "--verify-hostname=localhost", std::string("--priority=") + priority, "--resume"},
		                  true);
		for(int c = 0; c < 2; c++) {
			int fd = AcceptOne(listener);
			ASSERT_GE(fd, 0) << peer.Output();
			TEST_TLS server(TLS_MODE_ACCEPT, fd, false);
			server.certificate = pki.serverCertDer;
			server.privateKey = pki.serverKeyDer;
			server.SetSessionCache(&cache);
			ASSERT_TRUE(server.Start(false));
			ASSERT_TRUE(DriveHandshake(server)) << server.errorCode << " " << server.errorText << "\n" << peer.Output();
			// The first connection must be a full handshake and the second must resume it through
			// `cache`, which outlives both engines.
			EXPECT_EQ(server.IsResumed(), c == 1);
			if(c == 0) {
				// The first connection of --resume only handshakes and closes.
				server.ReadExactly(1, 2000);
				continue;
			}
			// gnutls-cli prints what it receives and sends what it reads from its input
			// (in pieces of its own size).
			for(std::size_t n : kGnuTlsSizes) {
				SCOPED_TRACE(n);
				// Taken anew for each size, because gnutls-cli may print lines of its own between
				// payloads.
				std::size_t seen = peer.Output().size();
				std::string down = Payload(n - 1, 11) + "\n";
				ASSERT_EQ(server.Send(down.data(), int(down.size())), int(down.size()));
				std::string printed = PeerReceived(peer, seen, n);
				// Searches for the payload instead of comparing, since the output may also hold
				// the client's own messages.
				EXPECT_NE(printed.find(down), std::string::npos) << "printed " << printed.size() << " of " << n;
				std::string up = Payload(n - 1, 12) + "\n";
				peer.WriteStdin(up);
				// The client may split its input over several records; ReadExactly gathers them
				// until the full count is in.
				std::string got = server.ReadExactly(up.size());
				EXPECT_TRUE(got == up) << "received " << got.size() << " of " << n;
			}
		}
		// The client's own statement backs up what the server's IsResumed said above.
		EXPECT_TRUE(WaitForOutput(peer, "This is a resumed session"));
		// The accepted sockets are closed by their TEST_TLS objects; the listener belongs to the
		// test.
		close(listener);
	}
}
