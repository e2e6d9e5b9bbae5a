/*
 * Computes the value axis, the period steps, the slot labels and the thinned point list, with no
 * state kept between calls. ChartValueRange gets its limits from Above and Below, which rest on
 * PowerOfTen and WholeParts to keep rounding errors from shifting a limit by a whole step.
 * ThinToColumns makes one forward pass, so it needs its points in order of x.
 */
#include "charts/chart_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kMaxValue = std::numeric_limits<double>::max();

// The power of ten of a magnitude: 10^floor(log10(v)), mended where log10 rounds across a
// power; 1 for 0 (and anything not finite or not above 0).
double PowerOfTen(double v)
{
	if(!(v > 0) || !std::isfinite(v))
		return 1;
	double p = std::pow(10.0, std::floor(std::log10(v)));
	// Should log10(1000) come out just under 3, p is 100 and the quotient 10, so p is raised to
	// 1000.
	if(v / p >= 10 * (1 - 1e-12))
		p *= 10;
	else if(v / p < 1 - 1e-12)
		p /= 10;
	return p;
}

// The whole number of powers in v, taking a quotient a rounding away from a whole number
// as that number (0.06 / 0.01 is 6, not 5.999...).
double WholeParts(double v, double power)
{
	double q = v / power;
	double r = std::round(q);
	return std::fabs(q - r) <= 1e-9 * std::max(1.0, std::fabs(q)) ? r : std::trunc(q);
}

// Above: one power above the largest value, truncated to its power (47 -> 50); negative
// values mirror Below, so -47 -> -30 as 47 -> 30.
double Above(double v)
{
	double power = PowerOfTen(std::fabs(v));
	double top = v >= 0 ? (WholeParts(v, power) + 1) * power : -(WholeParts(-v, power) - 1) * power;
	// Negated so that a NaN fails too: for the smallest subnormal the power underflows to 0 and
	// the product is infinity times 0. Adding that power changes nothing, so nextafter supplies
	// the next double up.
	if(!(top > v))
		top = v + power;
	if(!(top > v))
		top = std::nextafter(v, kMaxValue);
	// 1.7e308 would go up to infinity; the cap keeps the top finite.
	return std::min(top, kMaxValue);
}

double Below(double v)
{
	return -Above(-v);
}

} // namespace

CHART_RANGE ChartValueRange(double largest, double smallest)
{
	bool hasLargest = std::isfinite(largest);
	bool hasSmallest = std::isfinite(smallest);
	if(!hasLargest && !hasSmallest)
		return {0, 10, 1};
	if(!hasLargest)
		largest = smallest;
	if(!hasSmallest)
		smallest = largest;
	if(largest < smallest)
		std::swap(largest, smallest);

	CHART_RANGE range;
	range.Top = Above(largest);
	range.Bottom = Below(smallest);
	if(!(range.Bottom < range.Top))
		range.Bottom = std::nextafter(range.Top, -kMaxValue);

	double power = std::max(PowerOfTen(std::fabs(largest)), PowerOfTen(std::fabs(smallest)));
	range.Unit = std::trunc(power / 10);
	if(range.Unit < 1) {
		// For 3 to 5 the power is 1, and 0.1 truncates to 0; the axis of 2 to 6 spans 4, giving a
		// unit of 1.
		double span = range.Top - range.Bottom;
		range.Unit = std::isfinite(span) ? PowerOfTen(span) : power;
	}
	return range;
}

int ChartPeriodShorter(int period)
{
	// Period 0 and any value out of range land on the last period.
	return period <= 0 || period >= kAvPeriods ? kAvPeriods - 1 : period - 1;
}

int ChartPeriodLonger(int period)
{
	return period < 0 || period >= kAvPeriods - 1 ? 0 : period + 1;
}

int ChartSlotStep(int slots)
{
	if(slots < 10)
		return 1;
	if(slots < 40)
		return 2;
	return slots < 61 ? 5 : 10;
}

std::string ChartSlotLabel(int period, double x, int currentYear)
{
	static constexpr const char* kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
	static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
	                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
	int slots = AvPeriodSlots(period);
	// With 7 slots only -6 to 6 pass, which keeps the cast defined and the table index within 0 to
	// 6: -1 becomes 6, "Sun".
	if(slots == 0 || !std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= slots)
		return {};
	int position = static_cast<int>(x);
	int slot = position < 0 ? position + slots : position;
	char text[16];
	switch(period) {
	case 3: return kWeekdays[slot];
	case 5: return kMonths[slot];
	case 6: {
		// The second remainder keeps the year's digit from going negative: 2024 gives 2020, and -3
		// gives -10.
		int decade = currentYear - ((currentYear % 10) + 10) % 10;
		std::snprintf(text, sizeof text, "%02d", ((decade + position) % 100 + 100) % 100);
		return text;
	}
	default: std::snprintf(text, sizeof text, "%d", slot + 1); return text;
	}
}

std::vector<CHART_POINT> ThinToColumns(const std::vector<CHART_POINT>& points, double from, double to, int columns)
{
	if(columns < 1 || points.size() < 2 * static_cast<std::size_t>(columns))
		return points;
	std::vector<CHART_POINT> thin;
	thin.reserve(2 * static_cast<std::size_t>(columns) + 2);
	double width = to > from ? to - from : 1;
	std::size_t i = 0;
	std::size_t n = points.size();
	while(i < n && points[i].X < from)
		i++;
	if(i > 0)
		thin.push_back(points[i - 1]);
	while(i < n && points[i].X <= to) {
		double at = (points[i].X - from) / width * columns;
		// A point exactly at `to` computes to `columns`, one too many, and belongs to the last
		// column.
		int column = std::clamp(static_cast<int>(at), 0, columns - 1);
		std::size_t low = i;
		std::size_t high = i;
		for(i++; i < n && points[i].X <= to; i++) {
			double next = (points[i].X - from) / width * columns;
			if(std::clamp(static_cast<int>(next), 0, columns - 1) != column)
				break;
			// Strict comparisons keep the earliest of equal values, so a flat column leaves low ==
			// high and yields one point.
			if(points[i].Y < points[low].Y)
				low = i;
			if(points[i].Y > points[high].Y)
				high = i;
		}
		thin.push_back(points[std::min(low, high)]);
		if(low != high)
			thin.push_back(points[std::max(low, high)]);
	}
	if(i < n)
		thin.push_back(points[i]);
	return thin;
}
