#pragma once

// The network filter (adapters the user disabled) and the listening sockets on the
// machine's own addresses.

#include <mutex>

#include "base/json_io.h"

class NETWORKS {
public:
	// The "Networks" section of the configuration file.
	void Jsonize(JsonIO& io);

private:
	Json stored_ = Json::object({{"DisabledNetworks", Json::array()}});
};

class LISTENERS {
public:
	// Opens the listening sockets on every address the filter allows.
	void OpenAll();
	// Handles what the listening sockets received.
	void Poll();

private:
	std::recursive_mutex lock_;
};

extern NETWORKS NetworkFilter;
extern LISTENERS Listeners;
