// A sample file may hold anything a user or another program put in the configuration
// folder: reading its lines must never crash, every sample read must be a finite number,
// and the value chart built over them (its view, scrolling, zooming, thinning) must stay
// inside the samples and keep their extremes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "charts/chart_rules.h"
#include "charts/chart_view_window.h"
#include "charts/sample_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::size_t used = 0;
	std::vector<CHART_POINT> points = ReadSampleLines(text, used);
	if(used > size || (used > 0 && text[used - 1] != '\n'))
		std::abort();
	if(points.empty())
		return 0;
	double largest = points[0].Y, smallest = points[0].Y;
	for(const CHART_POINT& p : points) {
		if(!std::isfinite(p.X) || !std::isfinite(p.Y))
			std::abort();
		largest = std::max(largest, p.Y);
		smallest = std::min(smallest, p.Y);
	}
	std::stable_sort(points.begin(), points.end(),
	                 [](const CHART_POINT& a, const CHART_POINT& b) { return a.X < b.X; });

	CHART_VIEW view = ChartOpenView(points, largest, smallest, 0);
	for(std::size_t i = 0; i < size && i < 64; i++) {
		switch(data[i] % 6) {
		case 0: ChartScroll(view, points, 0.2, 0); break;
		case 1: ChartScroll(view, points, -0.2, 0); break;
		case 2: ChartZoomTime(view, points, 2); break;
		case 3: ChartZoomTime(view, points, 0.5); break;
		case 4: ChartLeftMost(view, points); break;
		default: ChartRightMost(view, points); break;
		}
		if(!(view.XRange > 0) || !std::isfinite(view.XMin))
			std::abort();
		// Inside the samples, but for the rounding of adding the range back.
		const double slack = 1e-9 * std::max(1.0, std::fabs(points.back().X));
		if(points.back().X > points.front().X &&
		   (view.XMin < points.front().X - slack || view.XMin + view.XRange > points.back().X + slack))
			std::abort();
	}
	const std::vector<CHART_POINT> thin = ThinToColumns(points, view.XMin, view.XMin + view.XRange, 7);
	for(const CHART_POINT& p : points)
		if(p.X >= view.XMin && p.X <= view.XMin + view.XRange && (p.Y == largest || p.Y == smallest) &&
		   std::none_of(thin.begin(), thin.end(), [&p](const CHART_POINT& t) { return t.Y == p.Y; }))
			std::abort();
	return 0;
}
