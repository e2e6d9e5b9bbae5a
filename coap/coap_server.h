#pragma once

// COAP_SERVER: the application itself as a CoAP device. It serves a list of its own
// resources: resource discovery (RFC 6690), new values by request, and observation
// (RFC 7641): a GET with Observe 0 registers the requesting endpoint, Observe 1 or a Reset
// to a notification removes it, and registered endpoints get the value at least every 20 s
// and at once after a change of at least the resource's threshold. Runs on the calling
// thread; its sockets are in ThePollSet(), so the main loop wakes for them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coap/coap_payload.h"
#include "net/net_adapter.h"

struct COAP_MSG;
class SKT;

struct SERVER_RESOURCE : COAP_RESOURCE {
	double Threshold = 0; // the least change of the value that is notified at once
};

struct SERVER_OBSERVER {
	std::string Path;    // the observed resource
	std::string Address; // the observer's address
	std::int32_t Port = 0;
	std::string Token;
	std::int32_t RequestId = 0;  // message id of the registering request
	std::int32_t Countdown = 20; // seconds to the next notification
	double LastValue = 0;        // the value last notified
	std::int32_t LastNotifyId = -1;
	SKT* Socket = nullptr; // the socket it registered through
};

class COAP_SERVER {
public:
	// Observers at most; a registration beyond it is served as a plain GET (RFC 7641
	// section 4.1).
	static constexpr std::size_t kMaxObservers = 16;
	// Seconds between notifications of an unchanged value; also the Max-Age of a value.
	static constexpr std::int32_t kNotifySecs = 20;

	COAP_SERVER();
	~COAP_SERVER();
	COAP_SERVER(const COAP_SERVER&) = delete;
	COAP_SERVER& operator=(const COAP_SERVER&) = delete;

	std::string Ip4Address; // empty: every usable adapter
	std::string Ip6Address; // used only together with Ip4Address
	std::int32_t Ip4Iface = 0, Ip6Iface = 0;
	std::vector<SERVER_RESOURCE> Resources;
	std::vector<SERVER_OBSERVER> Observers;
	std::int32_t NextId = 0;
	ADAPTER_SOURCE Adapters; // where Open finds the adapters; unset: GetNetAdapters

	void AddResource(const std::string& rt, const std::string& path, const std::string& iface, const std::string& unit,
	                 const std::string& value, double threshold, bool observable);
	void AddResource(const std::string& rt, const std::string& path, const std::string& iface, const std::string& unit,
	                 double value, double threshold, bool observable);

	// Open makes the sockets: per served address a UDP socket on 5683, a DTLS socket on 5684
	// and a UDP socket joined to the CoAP multicast group. True when a UDP socket is open.
	bool Open();
	void Close();
	[[nodiscard]] bool IsOpen() const { return !sockets_.empty(); }

	// Poll reads one waiting datagram from each open socket.
	void Poll();
	// OnDatagram handles one datagram that came from `sender` through `socket` (whose Addr
	// is the sender's endpoint); false when it is no valid CoAP message.
	bool OnDatagram(const std::uint8_t* data, std::size_t length, const std::string& sender, SKT& socket);

	void SetValue(int index, double value);
	void SetValue(int index, const std::string& value);

	// Tick: the notifications, once a second.
	void Tick();

	// Send encodes `msg` and sends it to the socket's peer; false when there is no socket.
	bool Send(const COAP_MSG& msg, SKT* socket);

	// The discovery payload: every resource as one CoRE link.
	[[nodiscard]] std::string LinkFormat() const;

private:
	struct TRIPLE;

	int FindResource(const std::string& path) const;
	void Handle(const COAP_MSG& m, SKT& socket);
	// The response to `m`: a piggybacked acknowledgement to a confirmable request, a
	// non-confirmable response with a new id to a non-confirmable one.
	COAP_MSG Response(const COAP_MSG& m, std::uint32_t code);
	// Registers or removes the endpoint as an observer of `path`; true when it observes now.
	bool Observe(const COAP_MSG& m, const std::string& path, SKT& socket);
	void Notify(SERVER_OBSERVER& observer);
	void MarkChanged(const SERVER_RESOURCE& resource, double value);
	void OpenTriple(const std::string& address, int adapterNumber);

	std::vector<std::unique_ptr<TRIPLE>> sockets_;
	std::uint32_t sequence_ = 2; // the Observe value of the next notification
};
