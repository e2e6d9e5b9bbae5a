#pragma once

// The JSON form of DEV_CTRL_ID, the stored reference to one control of one device:
// {"Device": {"ID": n}, "Control": {"ID": n}}. Only the two IDs are stored; reading sets
// only them, and the cached positions are corrected by the next look-up.

#include "base/json_io.h"
#include "devices/device_list.h"

void JsonizeValue(JsonIO& io, DEV_CTRL_ID& id);
