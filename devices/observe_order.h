#pragma once

// The order of one observation's notifications (RFC 7641 section 3.4). Notifications may
// arrive out of order, or be replayed; one is taken only when it is newer than the newest
// taken so far: by its 24-bit sequence number, which wraps, or, when more than 128 seconds
// have passed since the newest arrived, by its arrival alone (the numbers may have wrapped
// in between).

#include <cstdint>

// ObserveNewer: whether a notification numbered `v2` that arrives at `t2Ms` is newer than
// one numbered `v1` that arrived at `t1Ms` (milliseconds of a clock that never jumps). Only
// the low 24 bits of a number count.
[[nodiscard]] bool ObserveNewer(std::uint32_t v1, std::int64_t t1Ms, std::uint32_t v2, std::int64_t t2Ms);

struct OBSERVE_ORDER {
	bool Seen = false;       // a notification was taken since the registration
	std::uint32_t Last = 0;  // its sequence number
	std::int64_t LastMs = 0; // when it arrived

	// A new registration: its first notification is taken whatever its number.
	void Reset() { Seen = false; }
	// Take: true when the notification numbered `seq` arriving at `nowMs` is newer than the
	// newest taken, which it then becomes; false for an older one, which changes nothing.
	[[nodiscard]] bool Take(std::uint32_t seq, std::int64_t nowMs);
};
