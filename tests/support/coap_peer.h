#pragma once

// COAP_PEER: libcoap's coap-server-notls as a real device for interoperability tests,
// listening on a loopback address and a port the launcher reserves; started by the
// constructor, which returns once the server answers a CoAP ping (or it gave up: Running()
// false), and stopped by Stop or the destructor.

#include <memory>
#include <string>

#include "tests/support/peer_process.h"

class COAP_PEER {
public:
	explicit COAP_PEER(std::string address = "127.0.0.1");
	// On a port the caller chose (the standard CoAP port, for a device made the way a user
	// makes one, without a port of its own).
	COAP_PEER(std::string address, int port);
	~COAP_PEER();
	COAP_PEER(const COAP_PEER&) = delete;
	COAP_PEER& operator=(const COAP_PEER&) = delete;

	bool Running() const { return server_ && server_->Ready() && server_->Running(); }
	// Why it is not running: the launcher's account.
	std::string Failure() const { return server_ ? server_->Failure() : "stopped"; }
	int Port() const { return port_; }
	const std::string& Address() const { return address_; }
	void Stop();
	// Start: a fresh server on the same port (after Stop), ready when it returns.
	bool Start();
	// Put: coap-client-notls PUTs `data` to `path` (which creates a dynamic resource), in
	// blocks of `blockSize` bytes when given, with the content format `format` when it is not
	// negative (the resource then announces it as its "ct").
	bool Put(const std::string& path, const std::string& data, int blockSize = 0, int format = -1);

private:
	bool Launch(int port);

	std::string address_;
	int port_ = 0;
	std::unique_ptr<PEER_PROCESS> server_;
};

// A UDP port on `address` that was free a moment ago; 0 when none could be bound.
int FreeUdpPort(const std::string& address = "127.0.0.1");

// CoapPingAnswered: whether a CoAP server on address:port answers a CoAP ping (an empty
// confirmable message, answered with a Reset: RFC 7252 section 4.3) within `waitMs`.
bool CoapPingAnswered(const std::string& address, int port, int waitMs = 100);
