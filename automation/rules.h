#pragma once

// The rules container: conditions on device controls and time windows that switch
// controls. Stored under "Rules" of the configuration file and in rules export files as
// {"Rules": [ ... ]}.
//
// Time: conditions see the local wall-clock time passed in; time-window boundaries are
// planned as absolute local times (so a window across midnight closes, and a boundary is
// taken when it is reached or passed); action ends run on the monotonic clock, so
// midnight and clock changes neither lose nor stretch them.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "automation/ctrl_access.h"
#include "automation/rule_record.h"
#include "base/clock.h"
#include "base/json_io.h"

class RULES {
public:
	// The application's container: the system clock and the device list.
	RULES();
	RULES(CLOCK& clock, CTRL_ACCESS& devices);

	// Number of rules.
	int GetCount() const;
	// Copies of one rule and edits by position (for the editor); positions out of range
	// change nothing.
	RULE Get(int index) const;
	void Set(int index, const RULE& rule);
	void Insert(int index, const RULE& rule);
	void Append(const RULE& rule);
	void Remove(int index);
	void Remove(int index, int count);
	// Copies of all rules, in order.
	std::vector<RULE> GetAll() const;
	// StoreEdit: stores a rule from the editor at `index` (a new rule when out of range)
	// and keeps the chains whole (StoreRuleEdit), as one step under the lock; returns the
	// rule's index.
	int StoreEdit(int index, const RULE& rule);

	// Evaluate: one pass over every rule in order; starts or reverts their actions.
	void Evaluate(const LOCAL_TIME& now);
	// SecondTick: once a second; ends due timed actions and evaluates when a time-window
	// boundary has been reached or passed.
	void SecondTick(const LOCAL_TIME& now);
	// EndActions: reverts the timed actions due at `nowMs` (monotonic milliseconds).
	void EndActions(std::int64_t nowMs);
	// ClockJump: the wall clock stepped by other than one second; `seconds` is the
	// previous second of the day + 1 - the current one. Action ends run on the monotonic
	// clock and stay; the windows are planned again at the next SecondTick.
	void ClockJump(int seconds);

	// The object that holds the "Rules" array. Reading goes over the existing rules (a
	// rule keeps its runtime state) and changes nothing when the array cannot be read.
	void Jsonize(JsonIO& io);
	// Import: reads a rules export file into a new set of rules and replaces the rules
	// only when the whole file was read; otherwise false with `error` saying why.
	[[nodiscard]] bool Import(const std::string& text, std::string& error);

	// The schedule, for tests: next window boundary (LocalSeconds scale) and next action
	// end (monotonic milliseconds); -1 none.
	std::int64_t GetNextEnd() const { return nextEnd_; }

private:
	void PlanWindows(std::int64_t now);

	CLOCK& clock_;
	CTRL_ACCESS& devices_;
	mutable std::recursive_mutex lock_;
	std::vector<RULE> rules_;
	std::int64_t nextBoundary_ = -1;
	std::int64_t nextEnd_ = -1;
};
