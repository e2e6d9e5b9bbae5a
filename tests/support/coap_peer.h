#pragma once

// COAP_PEER: libcoap's coap-server-notls as a real device for interoperability tests,
// listening on a loopback address and a free port; started by the constructor, stopped
// (SIGTERM, then reaped) by Stop or the destructor.

#include <string>

#include <sys/types.h>

class COAP_PEER {
public:
	explicit COAP_PEER(std::string address = "127.0.0.1");
	~COAP_PEER() { Stop(); }
	COAP_PEER(const COAP_PEER&) = delete;
	COAP_PEER& operator=(const COAP_PEER&) = delete;

	bool Running() const { return pid_ > 0; }
	int Port() const { return port_; }
	const std::string& Address() const { return address_; }
	void Stop();
	// Put: coap-client-notls PUTs `data` to `path` (which creates a dynamic resource).
	bool Put(const std::string& path, const std::string& data);

private:
	std::string address_;
	int port_ = 0;
	pid_t pid_ = -1;
};

// A UDP port on `address` that was free a moment ago; 0 when none could be bound.
int FreeUdpPort(const std::string& address = "127.0.0.1");
