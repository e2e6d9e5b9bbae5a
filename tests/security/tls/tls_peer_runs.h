#pragma once

// Runs of our engine against OpenSSL's s_server and s_client on loopback: connections
// made, payloads sent both ways and compared byte for byte, and what each connection
// negotiated. Shared by the interoperability tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/security/tls/tls_fixture.h"

// Payload: n printable bytes (the peers print what they receive), varied by `seed`.
std::string Payload(std::size_t n, int seed);
// PeerReceived: what the peer printed after its first `skip` bytes, once at least `n` more
// arrived or the time ran out.
std::string PeerReceived(PEER_PROCESS& peer, std::size_t skip, std::size_t n, int timeoutMs = 10000);

struct CLIENT_RUN {
	bool connected = false;
	bool resumed = false;
	std::uint32_t suite = 0;
	std::uint32_t version = 0;
	bool etm = false;
};

// Called on each of our engines before its handshake starts (own certificate and the like).
using ENGINE_SETUP = std::function<void(TEST_TLS&)>;

// Our client against an OpenSSL s_server started with `serverArgs`, `connections` times with
// one session cache (the later ones should resume); each payload goes both ways. With
// `expectFailure` the handshakes must fail instead (nothing is sent) and `runs` gets one
// unconnected entry per connection.
void RunAgainstOpenSslServer(const std::vector<std::string>& serverArgs, const std::vector<std::size_t>& sizes,
                             std::vector<CLIENT_RUN>& runs, int connections, const ENGINE_SETUP& setup = {},
                             bool expectFailure = false);

struct SERVER_RUN {
	bool connected = false;
	bool peerSaysReused = false;
	std::uint32_t suite = 0;
	std::uint32_t version = 0;
};

// An OpenSSL s_client (with `clientArgs`) against our server; the first connection saves
// its session, the later ones offer it. Each payload goes both ways byte for byte.
void RunOpenSslClient(const std::vector<std::string>& clientArgs, const std::vector<std::size_t>& sizes,
                      std::vector<SERVER_RUN>& runs, int connections);
