/*
 * Reduces the difference between two seconds of the day to the shortest signed step.
 */
#include "app/core/second_counter.h"

std::optional<int> SECOND_COUNTER::Step(int secondOfDay)
{
	constexpr int kDay = 86400;
	// From 86398 to 0, -86398 becomes 2, so Step returns -1.
	int step = ((secondOfDay - last_) % kDay + kDay) % kDay;
	if(step > kDay / 2)
		step -= kDay;
	last_ = secondOfDay;
	if(step == 1)
		return std::nullopt;
	return 1 - step;
}
