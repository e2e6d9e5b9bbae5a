#pragma once

// The rolling statistics of a control's values: seven periods (the last minute by
// second, hour by minute, day by hour, week by weekday, month by day, year by month and
// decade by year), each a ring of slots with the sum and count of the values that arrived
// while the slot was current. Times are local civil times given by the caller.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/json_io.h"

struct AV_SLOT {
	double Sum = 0;
	std::uint32_t Cnt = 0;

	void Jsonize(JsonIO& io);
	bool operator==(const AV_SLOT&) const = default;
};

// Points of the charts: x (a slot number, or a time in seconds) and y.
struct CHART_POINT {
	double X = 0;
	double Y = 0;
	bool operator==(const CHART_POINT&) const = default;
};

inline constexpr int kAvPeriods = 7;

// AvPeriodSlots: 60, 60, 24, 7, 31, 12, 10 for the periods 0 to 6, 0 otherwise.
int AvPeriodSlots(int period);
// AvPeriodUnit: the chart axis unit ("Seconds", "Minutes", "Hours", "Days", "Days",
// "Months", "Years"), empty otherwise. The user interface translates it.
const char* AvPeriodUnit(int period);

// CivilSeconds: a local civil time counted as seconds since 1970-01-01 00:00 of the same
// calendar, without a zone (so it never jumps with daylight saving).
std::int64_t CivilSeconds(const LOCAL_TIME& t);
// CivilTime: the inverse; the weekday is filled in.
LOCAL_TIME CivilTime(std::int64_t civilSeconds);

class AVERAGES {
public:
	AVERAGES() = default;
	AVERAGES(const AVERAGES& o);
	AVERAGES& operator=(const AVERAGES& o);
	AVERAGES(AVERAGES&&) noexcept = default;
	AVERAGES& operator=(AVERAGES&&) noexcept = default;
	~AVERAGES() = default;

	// Roll advances every period to `now`: the slots passed since the last roll are
	// cleared, a whole period when a full cycle or more has passed. A clock set back
	// only moves the current slot.
	void Roll(const LOCAL_TIME& now);

	// AddSample rolls to `now`, then adds the value to the current slot of every period
	// or, with `at`, to the slots of that time in the periods whose window holds it.
	// Values that are not finite are ignored.
	void AddSample(double value, const LOCAL_TIME& now, const std::optional<LOCAL_TIME>& at = std::nullopt);

	std::int32_t GetIndex(int period) const;
	// GetSeries: the slot averages of a period, oldest first; slots after the current one
	// belong to the previous cycle and get x = slot - slot count. In the month period the
	// days the previous month did not have (by `now`) are left out.
	std::vector<CHART_POINT> GetSeries(int period, const LOCAL_TIME& now) const;
	// GetRange: the largest and smallest slot average; false, both untouched, when no
	// slot has a count.
	bool GetRange(int period, double& largest, double& smallest) const;

	// Slot: an empty slot for a slot number the period does not have.
	const AV_SLOT& Slot(int period, int slot) const;

	// "Minute", "Hour", ... "Decade", each {"Index": n, "Avs": [{"Sum": x, "Cnt": n}...]}
	// with an empty slot written as {}, then "Rolled", the civil time of the last roll (absent in older files: the next
	// roll then steps from the stored indexes).
	void Jsonize(JsonIO& io);

	bool operator==(const AVERAGES&) const;

private:
	friend struct AV_PERIOD_FORM;

	// The slots of all periods one after another, 60 + 60 + 24 + 7 + 31 + 12 + 10, held
	// only once one is not empty: a control without values (a fresh configuration, a
	// control never polled) costs no slots.
	using SLOTS = std::array<AV_SLOT, 204>;

	AV_SLOT* PeriodSlots(int period); // allocates the slots
	void ClearSlot(int period, int slot);
	void StepTo(int period, int slot);
	void RollMonth(std::int64_t fromDays, std::int64_t toDays);

	std::unique_ptr<SLOTS> slots_;
	std::array<std::int32_t, kAvPeriods> index_{}; // the slot of the time position last rolled to
	std::int64_t rolled_ = 0;                      // CivilSeconds of the last roll; 0 unknown
	bool hasRolled_ = false;
};
