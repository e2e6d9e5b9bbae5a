#pragma once

// The embedded BASIC runtime: compiles a program text and runs it in slices.

#include <mutex>
#include <string>

#include "base/clock.h"

class BASIC {
public:
	// Clears the runtime and compiles `program`; on a syntax error returns false with
	// `error` filled and no program held.
	bool Load(const std::string& program, std::string& error);
	// Runs one slice of the program (every 100 ms).
	void Tick();
	// Stores the second of the day for the program's timers.
	void SecondTick(const LOCAL_TIME& now);

private:
	std::recursive_mutex lock_;
	std::string program_;
	int secondOfDay_ = 0;
};

extern BASIC Basic;
