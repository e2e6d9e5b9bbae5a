#include "base/clock.h"

#include <chrono>
#include <ctime>

LOCAL_TIME LocalTimeOf(std::int64_t unixSeconds)
{
	std::time_t t = static_cast<std::time_t>(unixSeconds);
	std::tm tm{};
	localtime_r(&t, &tm);
	LOCAL_TIME lt;
	lt.year = tm.tm_year + 1900;
	lt.month = tm.tm_mon + 1;
	lt.day = tm.tm_mday;
	lt.hour = tm.tm_hour;
	lt.minute = tm.tm_min;
	lt.second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second reads as :59
	lt.weekday = tm.tm_wday;
	return lt;
}

namespace {

class SYSTEM_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override
	{
		using namespace std::chrono;
		return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
	}
	// Hot: every logged line runs through here (the hot functions sit together in the program).
	[[gnu::hot]] LOCAL_TIME LocalNow() const override
	{
		// The events of one second share their conversion: the zone's rules are read at
		// start, so the same second always gives the same local time.
		thread_local std::int64_t second = -1;
		thread_local LOCAL_TIME local;
		// A local time counts whole seconds: the coarse clock, which the kernel keeps without
		// reading the hardware, is right to a few milliseconds and costs a fraction as much
		// (this runs for every line logged).
		timespec coarse{};
		clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
		const std::int64_t now = coarse.tv_sec;
		if(now != second) {
			local = LocalTimeOf(now);
			second = now;
		}
		return local;
	}
	std::int64_t MonotonicMs() const override
	{
		using namespace std::chrono;
		return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
	}
};

} // namespace

CLOCK& SystemClock()
{
	static SYSTEM_CLOCK clock;
	return clock;
}
