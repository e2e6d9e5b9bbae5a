#pragma once

// The clocks every component takes from outside, so that tests can drive time.
//
// Wall time is seconds since 1970 (UTC); what a user reads and types ("22:00") is the
// local civil time of that instant; pending ends and timers that must not move when the
// clock is set run on the monotonic clock.

#include <cstdint>

struct LOCAL_TIME {
	int year = 1970;
	int month = 1; // 1..12
	int day = 1;   // 1..31
	int hour = 0;
	int minute = 0;
	int second = 0;
	int weekday = 4; // 0 Sunday .. 6 Saturday

	// Seconds since local midnight, 0..86399.
	int SecondOfDay() const { return hour * 3600 + minute * 60 + second; }
	bool operator==(const LOCAL_TIME&) const = default;
};

class CLOCK {
public:
	virtual ~CLOCK() = default;
	// Seconds since 1970-01-01 00:00:00 UTC.
	virtual std::int64_t UnixNow() const = 0;
	// The local civil time now.
	virtual LOCAL_TIME LocalNow() const = 0;
	// Milliseconds of a clock that never jumps; only differences mean anything.
	virtual std::int64_t MonotonicMs() const = 0;
};

// The machine's clocks.
CLOCK& SystemClock();

// LocalTimeOf converts seconds since 1970 to the local civil time (the process's zone).
LOCAL_TIME LocalTimeOf(std::int64_t unixSeconds);
