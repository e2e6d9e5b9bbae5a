#pragma once

// DEVICE_CFG: the settings of one device, stored under "Cfg" of the device.

#include <string>

#include "base/json_io.h"

struct DEVICE_CFG {
	std::string Name;
	std::string Description;
	std::string IpAdr;  // IPv4 or IPv6 literal or host name
	std::string PskKey; // DTLS pre-shared key; a secret, stored protected
	// The stored form of a key that could not be read; kept until a key is entered again.
	std::string PskKeyUnread;
	std::string PskId;
	bool UseIpso = true; // show IPSO ids by their names
	bool Tls = false;    // DTLS to port 5684 instead of plain UDP to 5683
	int LoggingLevel = 2;
	int NetIfaceNum = 0;     // adapter Number (interface index + 1) for IPv6 scopes, 0 none
	int PollingPeriod = 120; // seconds between keep-alives
	int RespTimeout = 5;     // seconds to wait for an answer before resending
	int RetryCnt = 3;        // transmissions in all, 0 without limit

	void Jsonize(JsonIO& io);
};
