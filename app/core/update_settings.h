#pragma once

// The update checker's stored settings ("AppUpdate"): whether the timed check runs, and when
// the last query started.

#include <cstdint>

#include "base/json_io.h"

struct UPDATE_SETTINGS {
	bool EnableAutoCheck = true;
	std::int64_t LastUpdateCheck = 0; // seconds since 1970; the start of the last query

	void Jsonize(JsonIO& io) { io("EnableAutoCheck", EnableAutoCheck)("LastUpdateCheck", LastUpdateCheck); }
};
