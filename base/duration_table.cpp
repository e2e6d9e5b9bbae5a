#include "base/duration_table.h"

#include <cstdint>
#include <iterator>

namespace {

struct DURATION {
	const char* label;
	int seconds;
};

// Entries 1 to 21; the singular "2 second" and "2 hour" are the labels as users know them.
constexpr DURATION kDurations[] = {
    {"1 second", 1},     {"2 second", 2},      {"5 second", 5},      {"10 second", 10},  {"15 second", 15},
    {"20 second", 20},   {"30 second", 30},    {"1 minute", 60},     {"2 minutes", 120}, {"5 minutes", 300},
    {"10 minutes", 600}, {"20 minutes", 1200}, {"30 minutes", 1800}, {"1 hour", 3600},   {"2 hour", 7200},
    {"4 hour", 14400},   {"6 hour", 21600},    {"8 hour", 28800},    {"12 hour", 43200}, {"1 day", 86400},
    {"Automatic", -1},
};
static_assert(std::size(kDurations) == kDurationCount - 1);

} // namespace

std::string DurationLabel(int index, bool permanent)
{
	if(index == 0)
		return permanent ? "Permanent" : "None";
	if(index < 1 || index >= kDurationCount)
		return {};
	return kDurations[index - 1].label;
}

int DurationSeconds(int index)
{
	if(index < 1 || index >= kDurationCount)
		return 0;
	return kDurations[index - 1].seconds;
}

int DurationIndex(int seconds, bool automatic)
{
	const std::uint32_t value = static_cast<std::uint32_t>(seconds);
	if(value <= 2)
		return static_cast<int>(value);
	// Entries 3 to 20 ascend; the first one at least as long as the value is shown.
	for(int index = 3; index < kDurationAutomatic; index++)
		if(value <= static_cast<std::uint32_t>(kDurations[index - 1].seconds))
			return index;
	return automatic ? kDurationAutomatic : kDurationAutomatic - 1;
}
