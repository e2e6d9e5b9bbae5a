#include "charts/chart_processing.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<CHART_POINT> ChartMovingAverage(const std::vector<CHART_POINT>& points, int width)
{
	std::vector<CHART_POINT> kept;
	kept.reserve(points.size());
	for(const CHART_POINT& p : points)
		if(std::isfinite(p.X) && std::isfinite(p.Y))
			kept.push_back(p);
	const std::size_t n = kept.size();
	if(n == 0)
		return kept;
	const std::size_t half = static_cast<std::size_t>(std::max(width, 1) / 2);
	// Sums of the values less the first one, so that a long series of large values keeps
	// its small differences.
	const double base = kept.front().Y;
	std::vector<double> sums(n + 1, 0.0);
	for(std::size_t i = 0; i < n; i++)
		sums[i + 1] = sums[i] + (kept[i].Y - base);
	std::vector<CHART_POINT> smooth(n);
	for(std::size_t i = 0; i < n; i++) {
		const std::size_t first = i >= half ? i - half : 0;
		const std::size_t last = std::min(n - 1, i + half);
		const double count = static_cast<double>(last - first + 1);
		smooth[i] = {kept[i].X, base + (sums[last + 1] - sums[first]) / count};
	}
	return smooth;
}

std::vector<CHART_POINT> ChartTrendCurve(const CHART_FIT& fit, const std::vector<CHART_POINT>& points, double from,
                                         double to, int columns)
{
	if(!fit.Ok || columns < 1)
		return {};
	double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
	for(const CHART_POINT& p : points)
		if(std::isfinite(p.X) && std::isfinite(p.Y)) {
			xMin = std::min(xMin, p.X);
			xMax = std::max(xMax, p.X);
		}
	from = std::max(from, xMin);
	to = std::min(to, xMax);
	if(!(to > from))
		return {};
	std::vector<CHART_POINT> curve;
	curve.reserve(static_cast<std::size_t>(columns) + 1);
	for(int i = 0; i <= columns; i++) {
		const double x = i == columns ? to : from + (to - from) * i / columns;
		curve.push_back({x, fit.At(x)});
	}
	return curve;
}
