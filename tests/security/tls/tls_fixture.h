#pragma once

// Test transports for the TLS engine: an in-memory pipe (stream or datagrams) between two
// engines, and real loopback sockets towards an OpenSSL or GnuTLS peer process
// (tests/support/peer_process.h). Plus test certificates made with the openssl tool.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "security/pki/tls_trust.h"
#include "security/tls/tls.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_dir.h"

// One direction of an in-memory connection.
struct MEM_LINE {
	std::deque<std::uint8_t> bytes;    // stream
	std::deque<std::string> datagrams; // datagram
	bool closed = false;
};

class TEST_TLS : public TLS {
public:
	// In memory: reads `in`, writes `out`.
	TEST_TLS(int mode, MEM_LINE* in, MEM_LINE* out, bool datagram);
	// Over a connected socket (TCP, or UDP when datagram).
	TEST_TLS(int mode, int fd, bool datagram);
	~TEST_TLS() override;

	std::string host;
	std::string certificate; // DER
	std::vector<std::string> chain;
	std::string privateKey; // DER or PEM
	int errorCode = 0;
	std::string errorText;
	bool eof = false;
	std::vector<std::string> sent; // every RawSend call, for tests that inspect the wire

	const std::string* GetCertificate() override { return &certificate; }
	const std::vector<std::string>* GetCertificateChain() override { return &chain; }
	const std::string* GetPrivateKey() override { return &privateKey; }
	int GetMode() override { return mode_; }
	void SetMode(int mode) override { mode_ = mode; }
	bool RawWait(int flags, std::int64_t endTimeMs) override;
	int RawRecv(void* buffer, int length) override;
	int RawSend(const void* data, int length) override;
	void RawClose() override;
	int GetSocket() override { return fd_; }
	bool IsEof() override { return eof; }
	void SetEof() override { eof = true; }
	void SetError(const char* context, int code, const std::string& text) override;
	void ClearError() override
	{
		errorCode = 0;
		errorText.clear();
	}
	bool IsError() override { return errorCode != 0 && !errorText.empty() && sendFailed_; }
	bool IsOpen() override { return !closed_; }
	std::string GetHostName() override { return host; }
	std::string GetPeerKey() override { return fd_ >= 0 ? TLS::GetPeerKey() : "memory"; }
	void Pause(int ms) override;

	// HoldsHandshake: the engine still keeps the state of a handshake.
	[[nodiscard]] bool HoldsHandshake() const { return hs_ != nullptr; }

	// Reads until `n` bytes arrived or the peer stopped; for the echo tests.
	std::string ReadExactly(std::size_t n, int timeoutMs = 10000);

	using TLS::ProcessHandshake;

private:
	int mode_;
	MEM_LINE* in_ = nullptr;
	MEM_LINE* out_ = nullptr;
	int fd_ = -1;
	bool datagram_;
	bool closed_ = false;
	bool sendFailed_ = false;
	std::string dgram_;
	std::size_t dgramPos_ = 0;
};

// Drives two in-memory engines until both finished or one failed; true when both reached
// mode 3.
bool PumpHandshake(TEST_TLS& client, TEST_TLS& server, int rounds = 50);
// Drives one engine against a socket peer until it finished or failed (bounded time).
bool DriveHandshake(TEST_TLS& engine, int timeoutMs = 10000);

// ConnectLoopback: a non-blocking socket connected to 127.0.0.1:port, retried until the
// peer listens (bounded); -1 on failure.
int ConnectLoopback(int port, bool udp, int timeoutMs = 5000);
// AcceptLoopback: a listening TCP socket on 127.0.0.1 at a free port.
int ListenLoopback(int* port);
// AcceptOne: the next connection, waiting generously: a client peer may take seconds to
// start on a loaded machine.
int AcceptOne(int listenFd, int timeoutMs = 30000);
// WaitForOutput: until the peer printed `text` (bounded).
bool WaitForOutput(PEER_PROCESS& peer, const std::string& text, int timeoutMs = 5000);

// Test certificates made once per test run with the openssl tool: a CA, a server
// certificate for "localhost" and 127.0.0.1 signed by it, one for another
// name, a self-signed untrusted one.
struct TEST_PKI {
	std::string dir;
	std::string caPem, caDer;
	std::string serverCertPem, serverCertDer, serverKeyPem, serverKeyDer;
	std::string otherNameCertDer, untrustedCertDer, untrustedKeyDer;
	std::string serverCertFile, serverKeyFile, caFile;
};
const TEST_PKI& TestPki();
// TestTrust: a trust store holding only the test authority.
const TLS_TRUST_STORE& TestTrust();
