#pragma once

// The rules container: conditions on device controls and time windows that switch
// controls. Stored under "Rules" of the configuration file and in rules export files.

#include <mutex>

#include "base/clock.h"
#include "base/json_io.h"

class RULES {
public:
	// Number of rules.
	int GetCount() const;

	// Evaluates every rule in order and starts or reverts their actions.
	void Evaluate(const LOCAL_TIME& now);
	// Once a second: ends expired timed actions and evaluates at time-window boundaries.
	void SecondTick(const LOCAL_TIME& now);
	// The clock stepped by other than one second: `seconds` is the previous second of
	// the day + 1 - the current one.
	void ClockJump(int seconds);

	// The object that holds the "Rules" array.
	void Jsonize(JsonIO& io);

private:
	mutable std::recursive_mutex lock_;
	Json stored_ = Json::object({{"Rules", Json::array()}});
};
