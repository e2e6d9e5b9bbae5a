#pragma once

// The machine's network adapters, for discovery, the listening sockets and the network
// settings.

#include <functional>
#include <string>
#include <vector>

struct NET_ADDRESS {
	std::string Text; // IPv4 dotted or IPv6 without scope
};

struct NET_ADAPTER {
	int Number = 0;          // interface index + 1, so 0 never names an adapter
	std::string AdapterName; // the interface name ("eth0")
	std::string Description; // the interface kind: "Loopback", "Ethernet", "Wireless", ...
	std::vector<NET_ADDRESS> Addresses;
	bool Up = false; // administratively up and running
	bool NoMulticast = false;
	bool Loopback = false;

	// The address text is exactly "::1", "127.0.0.1" or "localhost".
	bool IsLoopbackAddress(size_t index) const;
};

// GetNetAdapters appends one entry per interface (in the order the system lists them, each
// with its IPv4 and IPv6 unicast addresses) and returns the list's length.
int GetNetAdapters(std::vector<NET_ADAPTER>& list);

// Where the adapter list comes from: GetNetAdapters, or a test's own list.
using ADAPTER_SOURCE = std::function<int(std::vector<NET_ADAPTER>&)>;
