#pragma once

// What an answer to discovery becomes. A sender that is already a managed device, or
// already waits in the list of found devices, is that device again; any other sender,
// when new entries may be made, becomes a new managed device (automatic adding) or a new
// found device. The caller shows, logs and stores the outcome.

#include <string>

#include "base/clock.h"

class DEVICE;
class DEVICE_LIST;
struct COAP_MSG;
struct DISCOVERY_CFG;

// The most devices that automatic adding makes in one run.
inline constexpr int kAutoAddLimit = 1000;
// The most entries the found list holds. Anyone on the network can answer discovery, so
// a sender beyond it is not listed; it is listed once the list has room when it answers
// again.
inline constexpr int kFoundLimit = 4096;

enum class INTAKE {
	Ignored,    // no device has the sender's address and no entry was to be made
	Known,      // a managed device has the sender's address
	FoundAgain, // a device in the found list has the sender's address
	NewManaged, // a new entry at the end of the managed list
	NewFound,   // a new entry at the end of the found list
	FoundFull,  // a new entry was due in the found list, which holds kFoundLimit already
};

struct DISCOVERY_INTAKE {
	INTAKE What = INTAKE::Ignored;
	DEVICE* Device = nullptr; // the sender's device; null when ignored

	bool IsNew() const { return What == INTAKE::NewManaged || What == INTAKE::NewFound; }
};

// TakeDiscoveryAnswer looks for the last device whose address is exactly `sender`, first
// in `managed`, then in `found`. With none and `create`, it appends a device to `managed`
// when cfg.AutoAddDevices is set, else to `found`: named "Device <n>" after the new count
// of its list, at `sender` on adapter `adapter`, and with the resources the answer lists
// (and its payload as link text) when it lists any. A found list that holds kFoundLimit
// entries takes no new one (FoundFull). `clock` dates SenML payloads.
DISCOVERY_INTAKE TakeDiscoveryAnswer(DEVICE_LIST& managed, DEVICE_LIST& found, const DISCOVERY_CFG& cfg,
                                     const std::string& sender, int adapter, bool create, const COAP_MSG& msg,
                                     const CLOCK& clock = SystemClock());
