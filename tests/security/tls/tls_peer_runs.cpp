// Runs of our engine against OpenSSL's s_server and s_client on loopback.

#include "tests/security/tls/tls_peer_runs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/clock.h"
#include "security/tls/tls_session_cache.h"
#include "tests/support/wait_until.h"

// The step of 7 shares no factor with 26, so 26 neighbouring bytes hold each letter once;
// Payload(3, 0) is "aho". Seeds that differ by a multiple of 26 give the same text.
std::string Payload(std::size_t n, int seed)
{
	std::string s(n, '\0');
	for(std::size_t i = 0; i < n; i++)
		s[i] = char('a' + (i * 7 + std::size_t(seed)) % 26); // printable: the peers print what they get
	return s;
}

std::string PeerReceived(PEER_PROCESS& peer, std::size_t skip, std::size_t n, int timeoutMs)
{
	// A timeout is not reported here; the caller sees it as a result that is too short.
	WaitUntil([&] { return peer.Output().size() >= skip + n; }, std::chrono::milliseconds(timeoutMs));
	std::string out = peer.Output();
	// Everything after `skip` is returned, possibly more than n bytes, so comparing the whole
	// result also catches surplus output. The size test keeps substr from throwing when less than
	// `skip` has been printed.
	return out.size() > skip ? out.substr(skip) : std::string();
}

// A failed ASSERT leaves just this function, with fewer entries in `runs` than connections;
// callers should check the size before indexing.
void RunAgainstOpenSslServer(const std::vector<std::string>& serverArgs, const std::vector<std::size_t>& sizes,
                             std::vector<CLIENT_RUN>& runs, int connections, const ENGINE_SETUP& setup,
                             bool expectFailure)
{
	const TEST_PKI& pki = TestPki();
	std::vector<std::string> argv = {"openssl",
	                                 "s_server",
	                                 "-accept",
	                                 "{port}",
	                                 "-cert",
	                                 pki.serverCertFile,
	                                 "-key",
	                                 pki.serverKeyFile,
	                                 "-quiet",
	                                 "-naccept",
	                                 std::to_string(connections)};
	// The caller's arguments come last, after the certificate and the accept count.
	argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
	PEER_PROCESS peer(argv, TcpListening(true));
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	// Lives outside the loop so that the second connection finds the session of the first.
	TLS_SESSION_CACHE cache(SystemClock());
	for(int c = 0; c < connections; c++) {
		int fd = ConnectLoopback(peer.Port(), false);
		ASSERT_GE(fd, 0);
		TEST_TLS client(TLS_MODE_CONNECT, fd, false);
		client.host = "localhost";
		client.SetTrustStore(&TestTrust());
		client.SetSessionCache(&cache);
		// Runs after the defaults and before Start, so it can override the host, the trust store
		// or the cache.
		if(setup)
			setup(client);
		ASSERT_TRUE(client.Start(false));
		CLIENT_RUN run;
		run.connected = DriveHandshake(client);
		if(expectFailure) {
			// Under TLS 1.3 the server refuses only after our Finished went out: a byte
			// that it accepted would show in its output.
			if(run.connected) {
				// The mark is taken before sending, so an "x" printed earlier is not mistaken for
				// the answer. A server that refused costs the full second of waiting.
				std::size_t seen = peer.Output().size();
				run.connected = client.Send("x", 1) == 1 && PeerReceived(peer, seen, 1, 1000).substr(0, 1) == "x";
			}
			EXPECT_FALSE(run.connected) << peer.Output();
			runs.push_back(run);
			continue;
		}
		ASSERT_TRUE(run.connected) << client.errorCode << " " << client.errorText << "\n" << peer.Output();
		run.resumed = client.IsResumed();
		run.suite = client.GetSuite();
		run.version = client.GetVersion();
		run.etm = client.EncryptThenMac();
		// Marks where the payloads begin; it moves on by n per size, so each comparison starts
		// right after the previous payload.
		std::size_t seen = peer.Output().size();
		for(std::size_t n : sizes) {
			SCOPED_TRACE(n);
			std::string up = Payload(n, int(n));
			ASSERT_EQ(client.Send(up.data(), int(up.size())), int(up.size()));
			std::string got = PeerReceived(peer, seen, n);
			EXPECT_TRUE(got == up) << "peer received " << got.size() << " of " << n;
			seen += n;
			// The seed differs from that of the upward payload, so data echoed back would not pass
			// as the peer's own.
			std::string down = Payload(n, int(n) + 3);
			peer.WriteStdin(down);
			got = client.ReadExactly(n);
			EXPECT_TRUE(got == down) << "received " << got.size() << " of " << n;
		}
		client.Close();
		runs.push_back(run);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
}

// The listener is open before any s_client starts, so a connection made early waits in the queue
// until AcceptOne takes it.
void RunOpenSslClient(const std::vector<std::string>& clientArgs, const std::vector<std::size_t>& sizes,
                      std::vector<SERVER_RUN>& runs, int connections)
{
	const TEST_PKI& pki = TestPki();
	int port = 0;
	int listener = ListenLoopback(&port);
	ASSERT_GE(listener, 0);
	TLS_SESSION_CACHE cache(SystemClock());
	// The port in the name keeps runs on different ports from sharing a session file.
	std::string sessionFile = pki.dir + "/session" + std::to_string(port);
	for(int c = 0; c < connections; c++) {
		// -verify_return_error makes s_client abort on a bad certificate instead of going on. The
		// first process writes the session file; later ones read it.
		std::vector<std::string> argv = {"openssl",
		                                 "s_client",
		                                 "-connect",
		                                 "127.0.0.1:" + std::to_string(port),
		                                 "-CAfile",
		                                 pki.caFile,
		                                 "-verify_return_error",
		                                 "-servername",
		                                 "localhost",
		                                 "-nocommands",
		                                 c == 0 ? "-sess_out" : "-sess_in",
		                                 sessionFile};
		argv.insert(argv.end(), clientArgs.begin(), clientArgs.end());
		PEER_PROCESS peer(argv, true);
		int fd = AcceptOne(listener);
		ASSERT_GE(fd, 0) << peer.Output();
		TEST_TLS server(TLS_MODE_ACCEPT, fd, false);
		server.certificate = pki.serverCertDer;
		server.privateKey = pki.serverKeyDer;
		server.SetSessionCache(&cache);
		ASSERT_TRUE(server.Start(false));
		SERVER_RUN run;
		run.connected = DriveHandshake(server);
		ASSERT_TRUE(run.connected) << server.errorCode << " " << server.errorText << "\n" << peer.Output();
		run.suite = server.GetSuite();
		run.version = server.GetVersion();
		for(std::size_t n : sizes) {
			SCOPED_TRACE(n);
			std::string up = Payload(n, int(n) + 5);
			peer.WriteStdin(up);
			std::string got = server.ReadExactly(n);
			EXPECT_TRUE(got == up) << "received " << got.size() << " of " << n;
			std::string down = Payload(n, int(n) + 9);
			ASSERT_EQ(server.Send(down.data(), int(down.size())), int(down.size()));
			// s_client runs without -quiet and mixes session details into its output, so the
			// payload is searched for instead of compared at an offset.
			EXPECT_TRUE(WaitForOutput(peer, down, 10000));
		}
		// End of input makes s_client finish. Waiting for its exit before reading the output lets
		// the session file and the "Reused," line be written first.
		peer.CloseStdin();
		peer.WaitExit(3000);
		run.peerSaysReused = peer.Output().find("Reused,") != std::string::npos;
		runs.push_back(run);
	}
	close(listener);
}
