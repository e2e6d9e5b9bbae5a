#pragma once

// The figures the charts' processing window shows for the drawn series: count, extremes,
// mean, root mean square, standard deviation and the least-squares straight line through
// the points.

#include <cstddef>
#include <limits>
#include <vector>

#include "devices/averages.h"

struct CHART_STATS {
	static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
	std::size_t Count = 0; // points with a finite x and y; the others are left out
	double Min = kNone;
	double Max = kNone;
	double Mean = kNone;
	double Rms = kNone;    // the square root of the mean of the squared values
	double StdDev = kNone; // of the sample (n - 1); not a number below two points
	// y = Slope * x + Intercept; not a number without two different x.
	double Slope = kNone;
	double Intercept = kNone;
};

CHART_STATS ChartStats(const std::vector<CHART_POINT>& points);
