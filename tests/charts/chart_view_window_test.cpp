/*
 * Tests the visible window of a chart: how it opens on a series, how scrolling and zooming move
 * it, and which grid steps and time labels go with it. The time moves start from one opened view
 * over an uneven series and are chained, each result feeding the next move. Time is clamped to the
 * samples, while values move freely and independently. Series of zero, one or two samples go
 * through the same calls, since they leave no natural span to show.
 */
#include "charts/chart_view_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// 250 samples ten seconds apart, with a gap of 1000 seconds before the 200th, so that a
// move counted in samples instead of time lands elsewhere.
std::vector<CHART_POINT> Samples250()
{
	std::vector<CHART_POINT> points;
	for(int i = 0; i < 250; i++)
		points.push_back({1.7e9 + i * 10 + (i >= 200 ? 1000 : 0), 20.0 + (i % 7)});
	return points;
}

void ExpectInsideData(const CHART_VIEW& v, const std::vector<CHART_POINT>& points)
{
	// Reads the first and last point, so the series must not be empty; it must also span at least
	// kChartMinSpan for all three checks to hold.
	EXPECT_GE(v.XMin, points.front().X);
	EXPECT_LE(v.XMin + v.XRange, points.back().X);
	EXPECT_GE(v.XRange, kChartMinSpan);
}

} // namespace

TEST(ChartViewWindow, OpensOnTheLastHundredSamples)
{
	const std::vector<CHART_POINT> points = Samples250();
	const CHART_VIEW v = ChartOpenView(points, 26, 20, 0);
	EXPECT_EQ(v.XMin, points[150].X);
	// 99 steps, one of them holding the gap: 99 * 10 + 1000 = 1990 seconds.
	EXPECT_EQ(v.XRange, points[249].X - points[150].X);
	EXPECT_EQ(v.YMin, 10);
	EXPECT_EQ(v.YRange, 20); // 20 to 26: 10 to 30

	const std::vector<CHART_POINT> few(points.begin(), points.begin() + 40);
	const CHART_VIEW all = ChartOpenView(few, 26, 20, 0);
	EXPECT_EQ(all.XMin, few.front().X) << "fewer than 100 samples: all of them";
	EXPECT_EQ(all.XRange, few.back().X - few.front().X);
}

TEST(ChartViewWindow, ScrollAndZoomMoveInTimeClampedToTheSamples)
{
	const std::vector<CHART_POINT> points = Samples250();
	const double first = points.front().X;
	const double last = points.back().X;
	const CHART_VIEW open = ChartOpenView(points, 26, 20, 0);
	const double range = open.XRange;
	using MOVE = std::function<void(CHART_VIEW&)>;
	const MOVE leftMost = [&](CHART_VIEW& v) { ChartLeftMost(v, points); };
	const MOVE rightMost = [&](CHART_VIEW& v) { ChartRightMost(v, points); };
	const MOVE left = [&](CHART_VIEW& v) { ChartScroll(v, points, 0.2, 0); };
	const MOVE right = [&](CHART_VIEW& v) { ChartScroll(v, points, -0.2, 0); };
	const MOVE expand = [&](CHART_VIEW& v) { ChartZoomTime(v, points, 2); };
	const MOVE contract = [&](CHART_VIEW& v) { ChartZoomTime(v, points, 0.5); };
	struct ROW {
		const char* name;
		std::vector<MOVE> moves;
		double xMin, xRange;
	};
	// With first as 0, last is 3490, the open view starts at 1500 and range is 1990. A scroll of a
	// fifth moves 398, so the fourth one left would pass 0 and is clamped. Doubling gives 3980,
	// more than the data, so the view becomes 0 to 3490. Halving at the end gives 2495 to 3490;
	// halving at the start keeps the middle, 995, and gives 497.5 to 1492.5.
	const ROW rows[] = {
	    {"left most jumps to the first sample", {leftMost}, first, range},
	    {"right most comes back to the end by time", {leftMost, rightMost}, last - range, range},
	    {"right at the end stays", {right}, open.XMin, range},
	    {"left by a fifth of the range", {left}, open.XMin - 0.2 * range, range},
	    {"left stops at the first sample", std::vector<MOVE>(12, left), first, range},
	    {"right stops at the last sample",
	     {leftMost, right, right, right, right, right, right, right, right},
	     last - range,
	     range},
	    {"expand at the end keeps the end", {contract, contract, expand}, last - range / 2, range / 2},
	    {"expand stops at all samples", std::vector<MOVE>(6, expand), first, last - first},
	    {"contract at the end keeps the end", {contract}, last - range / 2, range / 2},
	    {"contract stops at the narrowest span", std::vector<MOVE>(30, contract), last - kChartMinSpan, kChartMinSpan},
	    {"contract off the end zooms around the middle", {leftMost, contract}, first + range / 4, range / 2},
	    {"expand off the end is pushed back inside",
	     {leftMost, contract, contract, leftMost, expand},
	     first,
	     range / 2},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		CHART_VIEW v = open;
		for(const MOVE& move : row.moves) {
			move(v);
			// Checked after each move, so a step that leaves the data is caught even if a later
			// one would bring it back.
			ExpectInsideData(v, points);
		}
		EXPECT_DOUBLE_EQ(v.XMin, row.xMin);
		EXPECT_DOUBLE_EQ(v.XRange, row.xRange);
		EXPECT_EQ(v.YMin, open.YMin) << "time moves leave the values";
		EXPECT_EQ(v.YRange, open.YRange);
	}
}

TEST(ChartViewWindow, ValueMovesAroundTheView)
{
	// Values run from 10 to 30. The scroll adds 0.2 * 20 to the bottom; halving around the middle,
	// 24, then gives 19 to 29, and doubling restores 14 to 34.
	CHART_VIEW v{0, 10, 10, 20};
	std::vector<CHART_POINT> none;
	ChartScroll(v, none, 0, -0.2);
	EXPECT_DOUBLE_EQ(v.YMin, 14) << "a negative factor shows higher values";
	ChartZoomValues(v, 0.5);
	EXPECT_DOUBLE_EQ(v.YMin, 19);
	EXPECT_DOUBLE_EQ(v.YRange, 10);
	ChartZoomValues(v, 2);
	EXPECT_DOUBLE_EQ(v.YMin, 14);
	EXPECT_DOUBLE_EQ(v.YRange, 20);
	// A factor that is not a positive number leaves the range alone, as it would otherwise
	// collapse, turn over or become NaN.
	for(double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
		ChartZoomValues(v, bad);
		EXPECT_EQ(v.YRange, 20) << bad;
	}
	EXPECT_EQ(v.XMin, 0) << "no samples: time stays";
}

TEST(ChartViewWindow, FewSamplesStillGiveAView)
{
	constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		double largest, smallest;
	};
	const ROW rows[] = {
	    {"no sample", {}, kNaN, kNaN},
	    {"one sample", {{5000, 7}}, 7, 7},
	    {"one sample of zero", {{5000, 0}}, 0, 0},
	    {"all at one second", {{5000, -3}, {5000, -1}}, -1, -3},
	    {"two samples", {{5000, 1}, {5001, 1}}, 1, 1},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		// The last argument is the current time, which places the window when there are no
		// samples.
		CHART_VIEW v = ChartOpenView(row.points, row.largest, row.smallest, 9000);
		EXPECT_GT(v.XRange, 0);
		EXPECT_GT(v.YRange, 0);
		EXPECT_TRUE(std::isfinite(v.XMin) && std::isfinite(v.YMin));
		for(const CHART_POINT& p : row.points) {
			EXPECT_GE(p.X, v.XMin);
			EXPECT_LE(p.X, v.XMin + v.XRange);
			EXPECT_GE(p.Y, v.YMin);
			EXPECT_LE(p.Y, v.YMin + v.YRange);
		}
		// The moves must also cope with series that have no width; afterwards the last sample must
		// still be in view.
		ChartZoomTime(v, row.points, 0.5);
		ChartScroll(v, row.points, 0.2, 0);
		ChartRightMost(v, row.points);
		EXPECT_GT(v.XRange, 0);
		if(!row.points.empty()) {
			EXPECT_LE(v.XMin, row.points.back().X);
			EXPECT_GE(v.XMin + v.XRange, row.points.back().X);
		}
	}
	EXPECT_EQ(ChartOpenView({}, kNaN, kNaN, 9000).XMin, 9000 - kChartLoneSpan) << "the last minute";
}

TEST(ChartViewWindow, GridStepsAndTimeLabels)
{
	// The step is the first round number not below range / 8: 100 / 8 = 12.5 gives 20, and 0.4 / 8
	// gives exactly 0.05. Ranges that are not positive fall back to 1.
	const std::pair<double, double> steps[] = {{100, 20}, {30, 5}, {7, 1}, {0.4, 0.05}, {0, 1}, {-5, 1}};
	for(const auto& [range, step] : steps)
		EXPECT_DOUBLE_EQ(ChartGridStep(range, 8), step) << range;
	// Time steps follow clock units: 990 / 8 = 123.75 is just over two minutes and gives five,
	// three days give twelve hours, and 1e9 seconds give five years of 365 days.
	const std::pair<double, double> times[] = {
	    {5, 1}, {100, 15}, {990, 300}, {3 * 86400, 43200}, {1e9, 31536000 * 5.0}};
	for(const auto& [range, step] : times)
		EXPECT_DOUBLE_EQ(ChartTimeStep(range, 8), step) << range;

	LOCAL_TIME t;
	t.year = 2026;
	t.month = 3;
	t.day = 7;
	t.hour = 9;
	t.minute = 5;
	t.second = 4;
	// Each part is padded to two digits, and a time that is not finite gives an empty label.
	EXPECT_EQ(ChartTimeLabel(static_cast<double>(CivilSeconds(t))), "09:05:04\n26/03/07");
	EXPECT_EQ(ChartTimeLabel(std::numeric_limits<double>::infinity()), "");
}
