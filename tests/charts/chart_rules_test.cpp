#include "charts/chart_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

LOCAL_TIME Date(int year, int month, int day, int hour = 12)
{
	LOCAL_TIME t;
	t.year = year;
	t.month = month;
	t.day = day;
	t.hour = hour;
	return CivilTime(CivilSeconds(t));
}

std::vector<std::string> Labels(const AVERAGES& av, int period, const LOCAL_TIME& now)
{
	std::vector<std::string> labels;
	for(const CHART_POINT& p : av.GetSeries(period, now))
		labels.push_back(ChartSlotLabel(period, p.X, now.year));
	return labels;
}

} // namespace

TEST(ChartRules, ValueRangeIsAlwaysDrawable)
{
	struct ROW {
		double largest, smallest;
		CHART_RANGE expected;
	};
	const ROW rows[] = {
	    {47, 3, {2, 50, 1}},              // powers of ten differ: the unit follows the larger
	    {3, 47, {2, 50, 1}},              // given the wrong way round
	    {20, 20, {10, 30, 1}},            // equal values
	    {1000, 1000, {0, 2000, 100}},     // an exact power
	    {5, 5, {4, 6, 1}},                // a range under 10: the unit is not 0
	    {1, 1, {0, 2, 1}},                // a single sample of 1
	    {0.06, 0.04, {0.03, 0.07, 0.01}}, // fractions on their own power
	    {0.5, 0.5, {0.4, 0.6, 0.1}},
	    {0, 0, {-1, 1, 1}}, // zero
	    {47, 0, {-1, 50, 1}},
	    {-3, -47, {-50, -2, 1}}, // negatives mirror the positive rule
	    {-0.5, -0.5, {-0.6, -0.4, 0.1}},
	    {10, -10, {-20, 20, 1}},
	    {kNotANumber, kNotANumber, {0, 10, 1}}, // nothing to show
	    {kNotANumber, 7, {6, 8, 1}},            // the one finite value
	    {kInf, 3, {2, 4, 1}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(testing::Message() << row.largest << " " << row.smallest);
		CHART_RANGE r = ChartValueRange(row.largest, row.smallest);
		EXPECT_NEAR(r.Bottom, row.expected.Bottom, 1e-12);
		EXPECT_NEAR(r.Top, row.expected.Top, 1e-12);
		EXPECT_NEAR(r.Unit, row.expected.Unit, 1e-12);
	}

	// Extremes: still finite, ordered, with the values inside.
	const double extremes[][2] = {{1e308, 1e308}, {-1e308, -1e308}, {1e-300, 1e-300}, {1e308, -1e308}, {3e-7, 2e-7}};
	for(const auto& e : extremes) {
		SCOPED_TRACE(testing::Message() << e[0] << " " << e[1]);
		CHART_RANGE r = ChartValueRange(e[0], e[1]);
		EXPECT_TRUE(std::isfinite(r.Bottom) && std::isfinite(r.Top) && std::isfinite(r.Unit));
		EXPECT_LT(r.Bottom, r.Top);
		EXPECT_GT(r.Unit, 0);
		EXPECT_LE(r.Bottom, e[1]);
		EXPECT_GE(r.Top, e[0]);
	}
}

TEST(ChartRules, PeriodsCycleFromDayAndWrap)
{
	int p = kChartPeriodAtStart;
	std::vector<int> shorter;
	for(int i = 0; i < 4; i++)
		shorter.push_back(p = ChartPeriodShorter(p));
	EXPECT_EQ(shorter, (std::vector<int>{1, 0, 6, 5})); // Hour, Minute, Decade, Year
	EXPECT_EQ(ChartPeriodLonger(6), 0);
	for(int period = 0; period < kAvPeriods; period++) {
		EXPECT_EQ(ChartPeriodLonger(ChartPeriodShorter(period)), period);
	}

	std::vector<int> steps;
	for(int period = 0; period < kAvPeriods; period++)
		steps.push_back(ChartSlotStep(AvPeriodSlots(period)));
	EXPECT_EQ(steps, (std::vector<int>{5, 5, 2, 1, 2, 2, 2}));
}

TEST(ChartRules, SlotLabelsOfEachPeriod)
{
	struct ROW {
		int period;
		double x;
		int year;
		const char* label;
	};
	const ROW rows[] = {
	    {0, 0, 2024, "1"},    {0, 59, 2024, "60"}, {0, -1, 2024, "60"}, {0, -59, 2024, "2"},
	    {1, 30, 2024, "31"},  {2, 23, 2024, "24"}, {2, -24, 2024, ""},  {4, -1, 2024, "31"},
	    {4, 0, 2024, "1"},    {3, 0, 2024, "Mon"}, {3, 6, 2024, "Sun"}, {3, -1, 2024, "Sun"},
	    {3, -6, 2024, "Tue"}, {3, 7, 2024, ""},    {5, 0, 2024, "Jan"}, {5, 11, 2024, "Dec"},
	    {5, -1, 2024, "Dec"}, {6, 4, 2024, "24"},  {6, -3, 2024, "17"}, {6, -1, 2020, "19"},
	    {6, -2, 2000, "98"},  {6, 3, 2003, "03"},  {0, 0.5, 2024, ""},  {0, kNotANumber, 2024, ""},
	    {7, 0, 2024, ""},     {-1, 0, 2024, ""},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(testing::Message() << row.period << " " << row.x << " " << row.year);
		EXPECT_EQ(ChartSlotLabel(row.period, row.x, row.year), row.label);
	}
}

TEST(ChartRules, LabelsOfPartlyFilledRingsCountSlots)
{
	// Wednesday 2024-05-15; three slots of each ring hold values, one of them from the
	// previous cycle, so a label counted by points instead of slots would be wrong.
	LOCAL_TIME now = Date(2024, 5, 15);
	ASSERT_EQ(now.weekday, 3);
	AVERAGES av;
	av.Roll(now);
	av.AddSample(1, now, Date(2024, 5, 10)); // Friday of last week
	av.AddSample(2, now, Date(2024, 5, 13)); // Monday
	av.AddSample(3, now);
	av.AddSample(4, now, Date(2023, 10, 3));
	av.AddSample(5, now, Date(2024, 2, 20));
	av.AddSample(6, now, Date(2017, 6, 1));
	av.AddSample(7, now, Date(2021, 6, 1));

	struct ROW {
		int period;
		std::vector<std::string> labels;
	};
	const ROW rows[] = {
	    {3, {"Fri", "Mon", "Wed"}},
	    {4, {"10", "13", "15"}}, // only the last 31 days
	    {5, {"Oct", "Feb", "May"}},
	    {6, {"17", "21", "23", "24"}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.period);
		EXPECT_EQ(Labels(av, row.period, now), row.labels);
	}
}

TEST(ChartRules, ThinningKeepsEveryColumnsExtremesInTimeOrder)
{
	std::vector<CHART_POINT> points;
	for(int i = 0; i < 10000; i++)
		points.push_back({1000.0 + i, std::sin(i * 0.01)});
	points[4321].Y = 1000; // a spike and a dip of one sample each
	points[7777].Y = -500;

	const int columns = 100;
	std::vector<CHART_POINT> thin = ThinToColumns(points, 1000, 10999, columns);
	EXPECT_LE(thin.size(), 2u * columns);
	auto has = [&thin](const CHART_POINT& p) { return std::find(thin.begin(), thin.end(), p) != thin.end(); };
	EXPECT_TRUE(has(points[4321]));
	EXPECT_TRUE(has(points[7777]));
	for(std::size_t i = 1; i < thin.size(); i++) {
		EXPECT_LT(thin[i - 1].X, thin[i].X);
	}
	// Each column's smallest and largest value are the ones the whole series has there.
	for(int c = 0; c < columns; c++) {
		double lo = kInf, hi = -kInf;
		double thinLo = kInf, thinHi = -kInf;
		for(const CHART_POINT& p : points) {
			if(std::min(static_cast<int>((p.X - 1000) / 9999 * columns), columns - 1) == c) {
				lo = std::min(lo, p.Y);
				hi = std::max(hi, p.Y);
			}
		}
		for(const CHART_POINT& p : thin) {
			if(std::min(static_cast<int>((p.X - 1000) / 9999 * columns), columns - 1) == c) {
				thinLo = std::min(thinLo, p.Y);
				thinHi = std::max(thinHi, p.Y);
			}
		}
		EXPECT_EQ(thinLo, lo) << c;
		EXPECT_EQ(thinHi, hi) << c;
	}

	// A view inside the series: one point beyond each edge, the spike still there.
	thin = ThinToColumns(points, 5000, 6000, 10);
	ASSERT_GE(thin.size(), 3u);
	EXPECT_EQ(thin.front(), points[3999]);
	EXPECT_EQ(thin.back(), points[5001]);
	EXPECT_TRUE(has(points[4321]));
	EXPECT_LE(thin.size(), 22u);

	// Few points are drawn as they are.
	std::vector<CHART_POINT> few(points.begin(), points.begin() + 150);
	EXPECT_EQ(ThinToColumns(few, 1000, 1149, 100), few);
}
