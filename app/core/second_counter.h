#pragma once

// Counts the seconds of the local day seen by the per-second step and tells a clock jump
// from an ordinary tick. A step of exactly one second is no jump, and neither is the step
// over midnight (86399 then 0). Any other step is a jump, reported as the previous
// second + 1 - the current one (a step forward of k seconds gives 1 - k, the same second
// again gives 1). Steps are taken modulo one day into -43199..43200, so a tick lost
// across midnight (86398 then 0) is a step of two seconds, not of a day back.

#include <optional>

class SECOND_COUNTER {
public:
	explicit SECOND_COUNTER(int secondOfDay = 0) : last_(secondOfDay) {}

	// Takes the current second of the day (0..86399); returns the jump to report, if any.
	std::optional<int> Step(int secondOfDay);
	int Last() const { return last_; }

private:
	int last_;
};
