/*
 * Checks the summary figures and the fitted line of a charted series, first on a known line with
 * broken points mixed in, then on series too small for some figures.
 */
#include "charts/chart_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ChartStats, FiguresOfTheDrawnSeries)
{
	constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
	// Times of today's clock: a fit summed from zero would lose the slope in rounding.
	const double t = 1.7e9;
	const CHART_STATS s = ChartStats({{t, 1}, {t + 1, 3}, {t + 2, kNaN}, {t + 3, 7}, {kNaN, 100}});
	EXPECT_EQ(s.Count, 3u) << "points that are not numbers are left out";
	EXPECT_EQ(s.Min, 1);
	EXPECT_EQ(s.Max, 7);
	EXPECT_DOUBLE_EQ(s.Mean, 11.0 / 3);
	EXPECT_NEAR(s.Rms, std::sqrt(59.0 / 3), 1e-12);    // 1 + 9 + 49
	EXPECT_NEAR(s.StdDev, std::sqrt(28.0 / 3), 1e-12); // squares 64/9 + 4/9 + 100/9, over 2
	EXPECT_NEAR(s.Slope, 2, 1e-9);                     // 1, 3, _, 7 lie on y = 2x + 1
	// The intercept is near -3.4e9, where neighbouring doubles lie about 5e-7 apart, so the line
	// is checked at t with a wider tolerance.
	EXPECT_NEAR(s.Slope * t + s.Intercept, 1, 1e-3);

	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		std::size_t count;
		bool hasStdDev, hasLine;
	};
	// The deviation divides by count minus one, so one point has none; points sharing one time
	// have a deviation but fix no slope.
	const ROW rows[] = {
	    {"none", {}, 0, false, false},
	    {"one point", {{5, 2}}, 1, false, false},
	    {"one time", {{5, 2}, {5, 4}}, 2, true, false},
	    {"a flat line", {{5, 2}, {6, 2}}, 2, true, true},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CHART_STATS r = ChartStats(row.points);
		EXPECT_EQ(r.Count, row.count);
		EXPECT_EQ(std::isfinite(r.StdDev), row.hasStdDev);
		EXPECT_EQ(std::isfinite(r.Slope) && std::isfinite(r.Intercept), row.hasLine);
	}
}
