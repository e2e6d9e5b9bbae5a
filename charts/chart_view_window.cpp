/*
 * Opens, scrolls and zooms the visible window by editing a CHART_VIEW the caller owns, and works
 * out grid steps and time labels for it. Moves in time change XMin or XRange and then pass through
 * ChartClampTime, which needs points in order of x. It settles the range before the position,
 * because the latest allowed start depends on the range. Moves in value are not clamped.
 */
#include "charts/chart_view_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/chart_rules.h"

namespace {

double Span(const std::vector<CHART_POINT>& points)
{
	return points.back().X - points.front().X;
}

bool Usable(double v)
{
	return std::isfinite(v) && v > 0;
}

} // namespace

CHART_VIEW ChartOpenView(const std::vector<CHART_POINT>& points, double largest, double smallest, double now)
{
	CHART_VIEW view;
	if(points.empty()) {
		view.XMin = now - kChartLoneSpan;
		view.XRange = kChartLoneSpan;
		view.YMin = 0;
		view.YRange = 10;
		return view;
	}
	// With 250 points the view starts at index 150, leaving the last 100.
	const std::size_t first = points.size() > kChartOpenSamples ? points.size() - kChartOpenSamples : 0;
	view.XMin = points[first].X;
	view.XRange = points.back().X - points[first].X;
	CHART_RANGE range = ChartValueRange(largest, smallest);
	view.YMin = range.Bottom;
	view.YRange = range.Top - range.Bottom;
	// Both limits are finite, but their difference overflows to infinity when the values lie near
	// opposite ends of the double range.
	if(!Usable(view.YRange))
		view.YRange = 1;
	ChartClampTime(view, points);
	return view;
}

void ChartClampTime(CHART_VIEW& view, const std::vector<CHART_POINT>& points)
{
	if(points.empty())
		return;
	const double span = Span(points);
	if(!(span > 0)) {
		// One moment in time: shown in the middle of a fixed span.
		view.XRange = kChartLoneSpan;
		view.XMin = points.front().X - kChartLoneSpan / 2;
		return;
	}
	if(!Usable(view.XRange) || view.XRange > span)
		view.XRange = span;
	// Samples spanning only 0.4 seconds lower the minimum to 0.4; a wider range would put the
	// upper bound of the clamp below its lower one, which std::clamp does not allow.
	view.XRange = std::max(view.XRange, std::min(kChartMinSpan, span));
	// std::clamp would pass a NaN through unchanged.
	if(!std::isfinite(view.XMin))
		view.XMin = points.back().X - view.XRange;
	view.XMin = std::clamp(view.XMin, points.front().X, points.back().X - view.XRange);
}

void ChartScroll(CHART_VIEW& view, const std::vector<CHART_POINT>& points, double xFactor, double yFactor)
{
	view.XMin -= xFactor * view.XRange;
	view.YMin -= yFactor * view.YRange;
	ChartClampTime(view, points);
}

void ChartZoomTime(CHART_VIEW& view, const std::vector<CHART_POINT>& points, double factor)
{
	if(points.empty() || !Usable(factor))
		return;
	// Asked before the range changes, since a narrower one would no longer reach the last sample.
	const bool atEnd = ChartShowsEnd(view, points);
	const double middle = view.XMin + view.XRange / 2;
	view.XRange *= factor;
	// This clamp settles the range, so the new start is worked out from the range really used. A
	// view of 40 to 60 within samples 0 to 100, zoomed by 2, becomes 30 to 70.
	ChartClampTime(view, points);
	view.XMin = atEnd ? points.back().X - view.XRange : middle - view.XRange / 2;
	ChartClampTime(view, points);
}

void ChartZoomValues(CHART_VIEW& view, double factor)
{
	const double range = view.YRange * factor;
	// The product is checked before anything is written, so an overflow or a underflow to 0 leaves
	// the view as it was.
	if(!Usable(factor) || !Usable(range))
		return;
	view.YMin += (view.YRange - range) / 2;
	view.YRange = range;
}

void ChartLeftMost(CHART_VIEW& view, const std::vector<CHART_POINT>& points)
{
	if(points.empty())
		return;
	view.XMin = points.front().X;
	ChartClampTime(view, points);
}

void ChartRightMost(CHART_VIEW& view, const std::vector<CHART_POINT>& points)
{
	if(points.empty())
		return;
	view.XMin = points.back().X - view.XRange;
	ChartClampTime(view, points);
}

bool ChartShowsEnd(const CHART_VIEW& view, const std::vector<CHART_POINT>& points)
{
	return !points.empty() && view.XMin + view.XRange >= points.back().X;
}

double ChartGridStep(double range, int lines)
{
	if(!Usable(range) || lines < 1)
		return 1;
	// A range of 50 with 8 lines gives 6.25 and a power of 1; 1, 2 and 5 are too small, so the
	// step is 10.
	const double rough = range / lines;
	const double power = std::pow(10.0, std::floor(std::log10(rough)));
	for(double m : {1.0, 2.0, 5.0, 10.0})
		if(m * power >= rough)
			return m * power;
	return 10 * power;
}

double ChartTimeStep(double range, int lines)
{
	static constexpr double kSteps[] = {1,      2,      5,       10,      15,      30,       60,      120,   300,
	                                    600,    900,    1800,    3600,    7200,    10800,    21600,   43200, 86400,
	                                    172800, 604800, 1209600, 2592000, 7776000, 15552000, 31536000};
	if(!Usable(range) || lines < 1)
		return 1;
	// The steps ascend, so the first that fits is the finest: 3600 seconds with 8 lines takes 600.
	for(double step : kSteps)
		if(range / step <= lines)
			return step;
	// Past the table the step is chosen in 365-day years: 100 of them with 8 lines give 20.
	return ChartGridStep(range / kSteps[std::size(kSteps) - 1], lines) * kSteps[std::size(kSteps) - 1];
}

std::string ChartTimeLabel(double x)
{
	if(!std::isfinite(x) || std::fabs(x) > 1e15)
		return {};
	// Rounds down rather than towards zero, so -0.5 falls in second -1.
	const LOCAL_TIME t = CivilTime(static_cast<std::int64_t>(std::floor(x)));
	char text[48];
	std::snprintf(text, sizeof text, "%02d:%02d:%02d\n%02d/%02d/%02d", t.hour, t.minute, t.second,
	              ((t.year % 100) + 100) % 100, t.month, t.day);
	return text;
}
