#pragma once

// The plain rules behind the control charts: the value axis of powers of ten, the slot
// labels and the period cycle of the averages chart, and the thinning of a long series to
// the pixel columns it is drawn on.

#include <string>
#include <vector>

#include "devices/averages.h"

// The value axis: Bottom < Top, both finite, and a finite grid Unit above 0.
struct CHART_RANGE {
	double Bottom = 0;
	double Top = 1;
	double Unit = 1;
	bool operator==(const CHART_RANGE&) const = default;
};

// ChartValueRange: the axis around the largest and smallest value. With F the power of ten
// of the largest value's magnitude and L that of the smallest, the top is the next multiple
// of F above the largest and the bottom the multiple of L one below the smallest's, so
// 3 to 47 reads 2 to 50 and 20 alone 10 to 30. The unit is the larger power of ten over 10
// (whole numbers only) or, when that is below 1, the power of ten of the span. Zero
// counts as magnitude 1, negatives mirror the positive rule, fractions use their own
// (negative) power, values that are not finite are left out (none: 0 to 10).
CHART_RANGE ChartValueRange(double largest, double smallest);

// The averages periods in order: 0 Minute, 1 Hour, 2 Day, 3 Week, 4 Month, 5 Year,
// 6 Decade. A run starts on the Day period; shorter and longer step one period and wrap
// (shorter than Minute is Decade, longer than Decade is Minute).
inline constexpr int kChartPeriodAtStart = 2;
int ChartPeriodShorter(int period);
int ChartPeriodLonger(int period);

// ChartSlotStep: the grid step of the slot axis for a period of `slots` slots: 1 below 10,
// 2 below 40, 5 below 61, else 10.
int ChartSlotStep(int slots);

// ChartSlotLabel: the label of slot axis position x in `period` (x as GetSeries gives it:
// negative for the slots of the previous cycle). The slot is x, or x plus the period's slot
// count when x is negative, so labels never depend on how many slots hold values.
// Minute, Hour, Day and Month: the slot number plus 1. Week: "Mon" ... "Sun". Year: "Jan"
// ... "Dec". Decade: the year's two digits ("19" at -1 in 2020, "98" at -2 in 2000),
// `currentYear` being the year of the current slot. Empty when x is not a whole number or
// lies outside the period.
std::string ChartSlotLabel(int period, double x, int currentYear);

// ThinToColumns: the points drawn between x `from` and `to` on `columns` pixel columns.
// The points (in time order) falling into one column are reduced to their smallest and
// largest value, kept in time order, so a spike in a long series always stays visible.
// Of the points before `from` only the last, of those after `to` only the first is kept,
// so the line still runs to the edges. Fewer points than twice the columns come back whole.
std::vector<CHART_POINT> ThinToColumns(const std::vector<CHART_POINT>& points, double from, double to, int columns);
