#pragma once

// What the charts' processing dialog draws over a chart: the trend curve and the series
// smoothed by a moving average, as the user chose them there.

#include <vector>

#include "charts/chart_fit.h"
#include "charts/chart_spectrum.h"
#include "devices/averages.h"

// The smoothing's width: points averaged, an odd number so the window centres on a point.
inline constexpr int kChartSmoothMin = 3;
inline constexpr int kChartSmoothMax = 999;

// The choices of the processing dialog; a chart window keeps them while it is open.
struct CHART_PROCESSING {
	int TrendDegree = 1; // 1 a straight line, 2 .. kChartFitMaxDegree a polynomial
	bool DrawTrend = false;
	int SmoothWidth = 5;
	bool DrawSmooth = false;
	CHART_WINDOW Window = kWindowHann;
	bool operator==(const CHART_PROCESSING&) const = default;
};

// ChartMovingAverage: each point's value replaced by the mean of the `width` points centred
// on it (in the given order; an even `width` takes the next odd one); near either end the window
// takes only the points there are, so the smoothed series keeps every point and its x.
// Points that are not numbers are left out.
std::vector<CHART_POINT> ChartMovingAverage(const std::vector<CHART_POINT>& points, int width);

// ChartTrendCurve: the fitted curve sampled at `columns` + 1 evenly spaced x from `from` to
// `to`, cut to the x span of `points` (a polynomial is not drawn where it has no data to
// follow). Empty without a fit or when the spans do not meet.
std::vector<CHART_POINT> ChartTrendCurve(const CHART_FIT& fit, const std::vector<CHART_POINT>& points, double from,
                                         double to, int columns);
