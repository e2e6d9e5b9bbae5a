#pragma once

// The update checker's stored settings ("AppUpdate" of the configuration file) and its
// entry points.

#include <cstdint>

#include "base/json_io.h"

class APP_UPDATE {
public:
	bool EnableAutoCheck = true;
	std::int64_t LastUpdateCheck = 0;  // seconds since 1970

	void Jsonize(JsonIO& io) { io("EnableAutoCheck", EnableAutoCheck)("LastUpdateCheck", LastUpdateCheck); }

	// The timed check (armed 20 s after start when CheckUpdates is set).
	void AutoCheckForUpdates() {}
};
