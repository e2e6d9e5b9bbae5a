#pragma once

// Multicast discovery of devices that are not configured yet.

#include <mutex>

#include "base/json_io.h"

class DISCOVERY {
public:
	// Opens the discovery sockets: background mode (false) or every usable address of
	// every adapter (true).
	void Open(bool allInterfaces);
	void Close();
	// Handles what the discovery sockets received.
	void Poll();
	// The poll countdown, once a second.
	void Tick();
	// Sends the discovery request on every discovery socket.
	void SendPoll();
	// Number of adapter entries ("Discovers").
	int GetDiscoverCount() const;

	// The "Discovery" section of the configuration file.
	void Jsonize(JsonIO& io);

private:
	mutable std::recursive_mutex lock_;
	Json stored_ = Json::object();
};

extern DISCOVERY Discovery;
