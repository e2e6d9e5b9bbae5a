#include "charts/chart_stats.h"

#include <algorithm>
#include <cmath>

CHART_STATS ChartStats(const std::vector<CHART_POINT>& points)
{
	CHART_STATS s;
	// Sums taken around the first point, so that times of 1.7e9 seconds lose no precision.
	double x0 = 0, y0 = 0;
	double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
	// The squares of the values themselves, scaled by the largest magnitude so far, so that
	// neither huge values overflow nor tiny ones underflow.
	double scale = 0, squares = 0;
	for(const CHART_POINT& p : points) {
		if(!std::isfinite(p.X) || !std::isfinite(p.Y))
			continue;
		if(s.Count == 0) {
			x0 = p.X;
			y0 = p.Y;
			s.Min = s.Max = p.Y;
		}
		s.Count++;
		s.Min = std::min(s.Min, p.Y);
		s.Max = std::max(s.Max, p.Y);
		const double magnitude = std::fabs(p.Y);
		if(magnitude > scale) {
			squares = squares * (scale / magnitude) * (scale / magnitude) + 1;
			scale = magnitude;
		}
		else if(scale > 0)
			squares += (magnitude / scale) * (magnitude / scale);
		const double dx = p.X - x0;
		const double dy = p.Y - y0;
		sx += dx;
		sy += dy;
		sxx += dx * dx;
		syy += dy * dy;
		sxy += dx * dy;
	}
	if(s.Count == 0)
		return s;
	const double n = static_cast<double>(s.Count);
	s.Mean = y0 + sy / n;
	s.Rms = scale * std::sqrt(squares / n);
	if(s.Count > 1)
		s.StdDev = std::sqrt(std::max(0.0, (syy - sy * sy / n) / (n - 1)));
	const double varX = sxx - sx * sx / n;
	if(varX > 0) {
		s.Slope = (sxy - sx * sy / n) / varX;
		s.Intercept = s.Mean - s.Slope * (x0 + sx / n);
	}
	return s;
}
