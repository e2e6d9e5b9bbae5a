#pragma once

// DEV_CTRL_ID: the stored reference to one control of one device. Only the two IDs are
// stored; the cached positions are a hint that the device list checks against the IDs
// and refreshes on every lookup.

#include <cstdint>

#include "base/json_io.h"

struct DEV_CTRL_ID {
	std::int32_t DevId = 0;    // device ID
	std::int32_t DevIdx = -1;  // cached device position, -1 until looked up
	std::int32_t CtrlId = 0;   // control ID; 0 stands for the device itself
	std::int32_t CtrlIdx = -1; // cached control position, -1 until looked up

	// {"Device": {"ID": n}, "Control": {"ID": n}}; reading sets only the IDs.
	void Jsonize(JsonIO& io);
};
