#pragma once

// Real DTLS peers for the interoperability tests, all on the loopback and free ports, each
// started and stopped by the test: libcoap's coap-server and coap-client in their OpenSSL
// and GnuTLS builds, openssl s_server, and a lossy UDP relay that stands between a device
// and its server.

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "net/skt.h"

// A child process; its output goes to a file the test can read.
class CHILD {
public:
	CHILD() = default;
	~CHILD() { Stop(); }
	CHILD(const CHILD&) = delete;
	CHILD& operator=(const CHILD&) = delete;

	bool Start(const std::vector<std::string>& argv);
	// SIGTERM and reaped; nothing when not running.
	void Stop();
	// Waits until the child ends by itself, at most `seconds`; its exit status, -1 when it
	// had to be stopped.
	int Wait(double seconds);
	bool Running() const { return pid_ > 0; }
	// Everything it wrote to its standard output and error so far.
	std::string Output() const;

private:
	pid_t pid_ = -1;
	int input_ = -1;
	std::string outFile_;
};

// A UDP port pair (p, p + 1) that was free a moment ago.
int FreeUdpPortPair();

// libcoap's coap-server-openssl or coap-server-gnutls: plain CoAP on Port(), DTLS on
// Port() + 1, started with `-k key` and any further options.
class COAPS_SERVER {
public:
	COAPS_SERVER(const std::string& program, const std::string& key, const std::vector<std::string>& extra = {});
	bool Ok() const { return ok_; }
	int Port() const { return port_; }
	int DtlsPort() const { return port_ + 1; }
	void Stop() { child_.Stop(); }

private:
	CHILD child_;
	int port_ = 0;
	bool ok_ = false;
};

// openssl s_server in DTLS 1.2 with a pre-shared key and no certificate; it prints what it
// reads.
class DTLS_S_SERVER {
public:
	DTLS_S_SERVER(const std::string& hexKey, const std::string& identity);
	bool Ok() const { return ok_; }
	int Port() const { return port_; }
	std::string Output() const { return child_.Output(); }

private:
	CHILD child_;
	int port_ = 0;
	bool ok_ = false;
};

// True when a CoAP server answers a CoAP ping (RFC 7252 section 4.3) on 127.0.0.1:port
// within `seconds`.
bool AnswersPing(int port, double seconds);

// A UDP relay on 127.0.0.1 between one client and a server port. It drops the first copy
// of every handshake datagram in each direction (a retransmitted flight passes), and after
// that every datagram with the given probability, from a seeded generator. Pump moves what
// is waiting.
class LOSSY_RELAY {
public:
	LOSSY_RELAY(int serverPort, double loss, unsigned seed);
	int Port() const { return port_; }
	void Pump();
	int Dropped() const { return dropped_; }
	int Passed() const { return passed_; }

private:
	bool Drop(const std::string& direction, const std::uint8_t* data, size_t len);

	SKT front_, back_;
	int port_ = 0;
	int serverPort_;
	double loss_;
	std::mt19937 random_;
	std::set<std::string> seen_;
	int dropped_ = 0, passed_ = 0;
};
