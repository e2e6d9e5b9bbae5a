#pragma once

// Multicast discovery of devices that are not configured yet: a GET of
// ".well-known/core" (RFC 6690) to the CoAP multicast groups (RFC 7252 section 12.8) on the
// machine's adapters; every device that answers is handed to the shell (DeviceDiscovered).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json_io.h"
#include "devices/listeners.h"
#include "net/net_adapter.h"
#include "net/skt.h"

// The CoAP "All CoAP Nodes" groups we poll.
inline constexpr const char* kGroupIpv4 = "224.0.1.187";
inline constexpr const char* kGroupIpv6Link = "ff02::158";
inline constexpr const char* kGroupIpv6Realm = "ff03::158";
inline constexpr const char* kGroupIpv6Site = "ff05::158";

struct DISCOVERY_CFG {
	std::int32_t PollSecs = 120;
	bool AutoAddDevices = false;
	bool UseAllNetInterfaces = false;

	void Jsonize(JsonIO& io);
};

// One adapter entry: which groups to poll on the adapter of that name.
struct DISCOVER_NET {
	std::string Name;
	std::string Description;
	std::string CustomIP;
	std::int32_t CustomIpPort = 0;
	bool UseIp4 = true;
	bool UseIp6_2 = true;
	bool UseIp6_3 = false;
	bool UseIp6_5 = false;
	bool UseCustomIP = false;
	bool BackGnd = false;

	// Stored as {"Cfg": {...}}.
	void Jsonize(JsonIO& io);
};

// One discovery socket: a group joined on one adapter address.
class DISCOVER_SKT : public SKT {
public:
	std::string Group;
	std::string IfaceAddress;
	std::int32_t IfaceNum = 0;
	std::int32_t Port = 0;

	bool Send(const std::uint8_t* data, size_t len);
	// Reads at most one datagram; drops those from the machine's own addresses.
	void Receive(const std::vector<std::string>& ownAddresses, std::vector<std::uint8_t>& buffer);
	// Hands a decoded answer to the shell; false when it is no answer.
	bool OnDatagram(const std::uint8_t* data, size_t len, const std::string& sender);
};

// DiscoveryAnswer: a datagram that reached a discovery socket (or the listener on the
// address the poll went out from) from `sender`. Only a CoAP response counts: another
// discoverer's multicast request is not a device. True when it went to DeviceDiscovered.
bool DiscoveryAnswer(const std::uint8_t* data, size_t len, const std::string& sender, int adapterNumber);

class DISCOVERY {
public:
	explicit DISCOVERY(NETWORKS& filter, LISTENERS& listeners);
	~DISCOVERY();
	DISCOVERY(const DISCOVERY&) = delete;
	DISCOVERY& operator=(const DISCOVERY&) = delete;

	std::vector<DISCOVER_NET> Discovers;
	DISCOVERY_CFG Cfg;
	std::int32_t PollCountdown = 3;

	// Opens the discovery sockets: background mode (false: the entries with BackGnd set)
	// or every usable address of every adapter (true, or UseAllNetInterfaces).
	void Open(bool allInterfaces);
	// Closes and forgets every discovery socket.
	void Close();
	// Lets every discovery socket read at most one datagram.
	void Poll();
	// The poll countdown, once a second.
	void Tick();
	// Sends the discovery request through every discovery socket.
	void SendPoll();
	// Number of adapter entries ("Discovers").
	int GetDiscoverCount() const;
	// The socket with this port, adapter address (exact text) and adapter number, or nullptr.
	DISCOVER_SKT* FindSocket(int port, const std::string& address, int adapterNumber) const;
	// A datagram a listener took for a discovery answer.
	void OnAnswer(const std::uint8_t* data, size_t len, const std::string& sender, int adapterNumber);

	// The "Discovery" section of the configuration file.
	void Jsonize(JsonIO& io);

	void SetAdapterSource(ADAPTER_SOURCE source) { adapters_ = std::move(source); }
	// The adapters as discovery sees them, from the source above.
	int GetAdapters(std::vector<NET_ADAPTER>& list) const { return adapters_(list); }
	const std::vector<std::unique_ptr<DISCOVER_SKT>>& Sockets() const { return sockets_; }
	const std::vector<std::string>& OwnAddresses() const { return ownAddresses_; }

private:
	void OpenConnection(int port, const std::string& group, const std::string& address, int adapterNumber,
	                    const std::string* source);
	void OpenAllInterfaces(const std::vector<NET_ADAPTER>& adapters);
	void OpenBackground(const std::vector<NET_ADAPTER>& adapters);

	NETWORKS& filter_;
	LISTENERS& listeners_;
	ADAPTER_SOURCE adapters_ = GetNetAdapters;
	mutable std::recursive_mutex lock_;
	std::vector<std::unique_ptr<DISCOVER_SKT>> sockets_;
	std::vector<std::string> ownAddresses_;
	std::vector<std::uint8_t> buffer_;
	std::uint16_t nextId_;
};

extern DISCOVERY Discovery;
