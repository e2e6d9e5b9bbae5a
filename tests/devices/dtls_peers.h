#pragma once

// Real DTLS peers for the interoperability tests, all on the loopback and free ports, each
// started (ready before the test talks to it) and stopped by the test: libcoap's coap-server and coap-client in their OpenSSL
// and GnuTLS builds, openssl s_server, and a lossy UDP relay that stands between a device
// and its server.

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "net/skt.h"
#include "tests/support/peer_process.h"

// A UDP port pair (p, p + 1) that was free a moment ago.
int FreeUdpPortPair();

// libcoap's coap-server-openssl or coap-server-gnutls: plain CoAP on Port(), DTLS on
// Port() + 1, started with `-k key` and any further options.
class COAPS_SERVER {
public:
	COAPS_SERVER(const std::string& program, const std::string& key, const std::vector<std::string>& extra = {});
	bool Ok() const { return child_ && child_->Ready(); }
	int Port() const { return port_; }
	int DtlsPort() const { return port_ + 1; }
	void Stop()
	{
		if(child_)
			child_->Stop();
	}

private:
	std::unique_ptr<PEER_PROCESS> child_;
	int port_ = 0;
};

// openssl s_server in DTLS 1.2 with a pre-shared key and no certificate; it prints what it
// reads.
class DTLS_S_SERVER {
public:
	DTLS_S_SERVER(const std::string& hexKey, const std::string& identity);
	bool Ok() const { return child_.Ready(); }
	int Port() const { return child_.Port(); }
	std::string Output() { return child_.Output(); }

private:
	PEER_PROCESS child_;
};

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
