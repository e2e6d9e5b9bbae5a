/*
 * Steps a second counter across clock changes and checks the jump it reports: the second expected
 * next minus the one seen, counted round a day of 86400 seconds. The fake clock supplies both
 * readings, the first as the counter's start.
 */
#include "app/core/second_counter.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"

namespace {

LOCAL_TIME At(int secondOfDay)
{
	LOCAL_TIME t;
	t.year = 2027;
	t.hour = secondOfDay / 3600;
	t.minute = secondOfDay / 60 % 60;
	t.second = secondOfDay % 60;
	return t;
}

TEST(SecondCounter, ClockJumpsSeenByThePerSecondStep)
{
	struct CASE {
		const char* name;
		int before, after;
		std::optional<int> jump;
	};
	// From 5 the next second is 6, and 86395 lies 5 before midnight, giving 6 - (-5) = 11.
	const CASE cases[] = {
	    {"one second", 100, 101, std::nullopt},         {"five seconds forward", 100, 105, -4},
	    {"the same second twice", 100, 100, 1},         {"clock set back a minute", 1000, 941, 60},
	    {"midnight", 86399, 0, std::nullopt},           {"a tick lost across midnight", 86398, 0, -1},
	    {"clock set back over midnight", 5, 86395, 11}, {"half a day forward", 0, 43200, -43199},
	};
	FAKE_CLOCK clock;
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		clock.SetLocal(At(c.before));
		SECOND_COUNTER counter(clock.LocalNow().SecondOfDay());
		clock.SetLocal(At(c.after));
		EXPECT_EQ(counter.Step(clock.LocalNow().SecondOfDay()), c.jump);
		EXPECT_EQ(counter.Last(), c.after);
	}
}

} // namespace
