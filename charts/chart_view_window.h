#pragma once

// The visible window of the value chart over a control's samples (in time order): where it
// opens, and how scrolling and zooming move it. Time moves are clamped to the samples, so
// the view never drifts off into an empty stretch of time.

#include <string>
#include <vector>

#include "devices/averages.h"

struct CHART_VIEW {
	double XMin = 0;
	double XRange = 1;
	double YMin = 0;
	double YRange = 1;
	bool operator==(const CHART_VIEW&) const = default;
};

// The value chart opens on the time span of the last kChartOpenSamples samples. A span
// of no time (one sample, or all at the same second) is shown kChartLoneSpan seconds wide,
// centred on it; no view is narrower than kChartMinSpan seconds.
inline constexpr int kChartOpenSamples = 100;
inline constexpr double kChartLoneSpan = 60;
inline constexpr double kChartMinSpan = 1;

// ChartOpenView: the first view of `points` whose values lie between `smallest` and
// `largest`: the last samples' span, the value axis of ChartValueRange. Without points:
// the last minute before `now` (civil seconds), values 0 to 10.
CHART_VIEW ChartOpenView(const std::vector<CHART_POINT>& points, double largest, double smallest, double now);

// ChartScroll: the view moves by minus the factor times its range on each axis (a positive
// x factor shows earlier samples, a negative y factor higher values); time stays clamped.
void ChartScroll(CHART_VIEW& view, const std::vector<CHART_POINT>& points, double xFactor, double yFactor);

// ChartZoomTime: the time range times `factor` (2 shows twice the time, 0.5 half), at most
// the samples' whole span and at least kChartMinSpan. A view that reaches the last sample
// keeps it in view (so it goes on following new samples); any other zooms around its middle.
void ChartZoomTime(CHART_VIEW& view, const std::vector<CHART_POINT>& points, double factor);

// ChartZoomValues: the value range times `factor`, around the middle of the view.
void ChartZoomValues(CHART_VIEW& view, double factor);

// ChartLeftMost / ChartRightMost: the view starts at the first sample / ends at the last,
// its range unchanged.
void ChartLeftMost(CHART_VIEW& view, const std::vector<CHART_POINT>& points);
void ChartRightMost(CHART_VIEW& view, const std::vector<CHART_POINT>& points);

// ChartShowsEnd: the view reaches the last sample.
bool ChartShowsEnd(const CHART_VIEW& view, const std::vector<CHART_POINT>& points);

// ChartClampTime: the time range within [kChartMinSpan, the samples' span] and the view
// within the samples. Nothing moves without points.
void ChartClampTime(CHART_VIEW& view, const std::vector<CHART_POINT>& points);

// ChartGridStep: a grid step of 1, 2 or 5 times a power of ten giving about `lines` lines
// over `range`; 1 for a range that is not a finite number above 0.
double ChartGridStep(double range, int lines);

// ChartTimeStep: a grid step for a time axis of `range` seconds giving at most about
// `lines` lines, out of whole seconds, minutes, hours, days and years of 365 days.
double ChartTimeStep(double range, int lines);

// ChartTimeLabel: civil seconds as "hh:mm:ss" over "YY/MM/DD" (a line feed between).
std::string ChartTimeLabel(double x);
