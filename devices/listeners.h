#pragma once

// The network filter (adapters the user disabled, the "Networks" section of the
// configuration) and the listening sockets on the machine's own addresses, which take the
// datagrams devices send on their own: notifications, and answers to a multicast poll that
// arrive as unicast.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json_io.h"
#include "coap/coap_msg.h"
#include "net/net_adapter.h"
#include "net/skt.h"

class DISCOVERY;
class DEVICE_LIST;

// One disabled adapter.
struct NETWORK {
	std::int32_t IfaceNum = 0;
	std::string Name;
	std::string Description;

	void Jsonize(JsonIO& io);
};

class NETWORKS {
public:
	// The "Networks" section: {"DisabledNetworks": [{"Name", "Description", "IfaceNum"}]}.
	void Jsonize(JsonIO& io);

	// An entry has the adapter's name, number and description (all three equal).
	bool IsDisabled(const NET_ADAPTER& adapter) const;
	bool Contains(const std::string& name, int number, const std::string& description) const;
	void Add(const NET_ADAPTER& adapter);
	void Clear() { Items.clear(); }

	std::vector<NETWORK> Items;
};

// One listening socket, bound to one of the machine's addresses and a port.
class LISTENER_SKT : public SKT {
public:
	std::string Address;
	std::int32_t IfaceNum = 0;
	std::int32_t Port = 0;
	// DTLS on or off is SKT::Dtls.
};

class LISTENERS {
public:
	explicit LISTENERS(NETWORKS& filter, DISCOVERY& discovery, DEVICE_LIST& devices);
	~LISTENERS();
	LISTENERS(const LISTENERS&) = delete;
	LISTENERS& operator=(const LISTENERS&) = delete;

	// Opens one listener unless one with the same port, address, adapter and DTLS flag is
	// open already. Listeners whose socket was closed are pruned first.
	void Open(int port, const std::string& address, int adapterNumber, bool dtls);
	// Opens a plain listener on port 5683 and a DTLS listener on port 5684 on every
	// non-loopback address of every adapter the filter allows, after pruning the closed ones.
	void OpenAll();
	// Closes every listener's socket; the listeners stay until the next opening.
	void CloseAll();
	// Reads at most one datagram per listener and routes it.
	void Poll();
	// Datagrams a listener reported ready by the main loop reads at most in one turn.
	static constexpr int kDrainPerTurn = 64;
	// Datagrams dropped because they came from no configured device's address and CoAP port.
	std::int64_t DroppedCnt = 0;
	// The per-second step: drives the handshakes of the DTLS listeners' sessions.
	void Tick();

	// Handles one datagram that reached `listener`: a discovery answer goes to the shell,
	// a datagram from a configured device to that device; anything else is dropped.
	void Route(LISTENER_SKT& listener, const std::uint8_t* data, size_t len, const std::string& sender);

	void SetAdapterSource(ADAPTER_SOURCE source) { adapters_ = std::move(source); }
	// The adapters as the listeners see them (the network settings list the same ones).
	const ADAPTER_SOURCE& AdapterSource() const { return adapters_; }
	// Tests bind the listeners of a port (5683, 5684) to a free port instead; the listener
	// still stands for its port when its datagrams are routed.
	void BindPortFor(int port, int actual) { bindPorts_[port] = actual; }
	int GetCount() const;
	// The listeners, for tests and the network settings; only valid under no concurrent change.
	const std::vector<std::unique_ptr<LISTENER_SKT>>& Sockets() const { return sockets_; }

private:
	void OpenOne(int port, const std::string& address, int adapterNumber, bool dtls);
	// Reads and routes up to `most` datagrams of one listener; false when none was there.
	bool Read(LISTENER_SKT& listener, int most);
	void OnReady(LISTENER_SKT& listener);
	bool Holds(const LISTENER_SKT* listener) const;
	void PruneClosed();

	NETWORKS& filter_;
	DISCOVERY& discovery_;
	DEVICE_LIST& devices_;
	ADAPTER_SOURCE adapters_ = GetNetAdapters;
	std::map<int, int> bindPorts_;
	mutable std::recursive_mutex lock_;
	std::vector<std::unique_ptr<LISTENER_SKT>> sockets_;
	std::vector<std::uint8_t> buffer_;
};

extern NETWORKS NetworkFilter;
extern LISTENERS Listeners;
