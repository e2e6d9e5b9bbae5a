/*
 * Checks the chart calculations on made-up series whose answers can be worked out by hand:
 * figures, polynomial trends, spectra, moving averages and the text lines of a table. Most tests
 * walk a table of rows, and helpers build the longer series from a function of x. Fits and spectra
 * carry an Ok flag with an error text, so the tests settle that flag before they trust the
 * numbers. The trend tests also tie results together: the slope among the figures must match the
 * fitted line, and a curve is drawn from a fit and its points.
 */
#include "charts/chart_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "charts/chart_stats.h"
#include "charts/chart_table_text.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps x by 1 with both ends included, so 0 to 9 gives ten points. f is a plain function pointer,
// which a lambda converts to only if it captures nothing.
std::vector<CHART_POINT> Series(double from, double to, double (*f)(double))
{
	std::vector<CHART_POINT> points;
	for(double x = from; x <= to; x++)
		points.push_back({x, f(x)});
	return points;
}

// +0.5 and -0.5 in turn: noise whose mean is 0 and whose fit is known to move nothing much.
double Noise(double x)
{
	return std::fmod(x, 2) == 0 ? 0.5 : -0.5;
}

} // namespace

// Known series, their figures worked out by hand, and the trends through them.
TEST(ChartProcessing, FiguresAndTrendsOfKnownSeries)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		double min, max, mean, rms, stdDev;
		int degree;
		const char* equation;
		double r2; // not a number: the values do not vary
	};
	// For the parabola the squares add to 1743.5. Taking off 11·7² = 539 for the mean leaves
	// 1204.5. The rms divides by the 11 values, the sample deviation by 10.
	const ROW rows[] = {
	    {"constant 4", Series(0, 9, [](double) { return 4.0; }), 4, 4, 4, 4, 0, 1, "y = 4", kNaN},
	    // Squares of 2x + 1 over 0..9 add to 1330; the sample deviation is twice x's, sqrt(82.5 / 9).
	    {"line 2x + 1", Series(0, 9, [](double x) { return 2 * x + 1; }), 1, 19, 10, std::sqrt(133.0),
	     2 * std::sqrt(82.5 / 9), 1, "y = 2·x + 1", 1},
	    // 0.5x² - 3x + 2 over -5..5: 29.5, 22, 15.5, 10, 5.5, 2, -0.5, -2, -2.5, -2, -0.5.
	    {"parabola, its own degree", Series(-5, 5, [](double x) { return 0.5 * x * x - 3 * x + 2; }), -2.5, 29.5, 7,
	     std::sqrt(1743.5 / 11), std::sqrt(1204.5 / 10), 2, "y = 0.5·x² - 3·x + 2", 1},
	    {"parabola under a cubic: no x³ term from rounding",
	     Series(-5, 5, [](double x) { return 0.5 * x * x - 3 * x + 2; }), -2.5, 29.5, 7, std::sqrt(1743.5 / 11),
	     std::sqrt(1204.5 / 10), 3, "y = 0.5·x² - 3·x + 2", 1},
	    {"a falling line", Series(0, 4, [](double x) { return 5 - x; }), 1, 5, 3, std::sqrt(11.0), std::sqrt(2.5), 1,
	     "y = -x + 5", 1},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CHART_STATS s = ChartStats(row.points);
		EXPECT_EQ(s.Count, row.points.size());
		EXPECT_DOUBLE_EQ(s.Min, row.min);
		EXPECT_DOUBLE_EQ(s.Max, row.max);
		EXPECT_NEAR(s.Mean, row.mean, 1e-12);
		EXPECT_NEAR(s.Rms, row.rms, 1e-12);
		EXPECT_NEAR(s.StdDev, row.stdDev, 1e-12);
		const CHART_FIT fit = ChartFit(row.points, row.degree, 0);
		ASSERT_TRUE(fit.Ok) << fit.Error;
		// Terms without weight must vanish from the text: the constant fitted with degree 1 reads
		// "y = 4", and the cubic fitted to a parabola shows no x³.
		EXPECT_EQ(ChartFitEquation(fit, "x", 9), row.equation);
		EXPECT_NEAR(fit.ResidualRms, 0, 1e-9);
		// Not a number compares unequal even to itself, so this case needs its own test.
		if(std::isnan(row.r2))
			EXPECT_TRUE(std::isnan(fit.R2)) << fit.R2;
		else
			EXPECT_NEAR(fit.R2, row.r2, 1e-12);
		// Checks the fitted curve at the points themselves, apart from how its coefficients are
		// printed.
		for(const CHART_POINT& p : row.points)
			EXPECT_NEAR(fit.At(p.X), p.Y, 1e-9);
	}
}

TEST(ChartProcessing, TrendOfANoisyLineAndOfLargeTimes)
{
	const std::vector<CHART_POINT> noisy = Series(0, 99, [](double x) { return 3 * x - 7 + Noise(x); });
	const CHART_FIT line = ChartFit(noisy, 1, 0);
	ASSERT_TRUE(line.Ok);
	// The alternating noise tilts the line slightly: its products with x's distance from the mean
	// add to -25, over a sum of squares of 83325, so the slope is about 2.9997 and the constant
	// about -6.985.
	EXPECT_NEAR(line.Coef[1], 3, 1e-3);
	EXPECT_NEAR(line.Coef[0], -7, 0.05);
	EXPECT_NEAR(line.ResidualRms, 0.5, 1e-3);
	// The line's values have a variance of about 7499 against 0.25 for the noise, which puts R2
	// near 0.99997.
	EXPECT_GT(line.R2, 0.9999);
	EXPECT_LT(line.R2, 1);
	EXPECT_NEAR(ChartStats(noisy).Slope, line.Coef[1], 1e-12) << "the figures' trend is the same line";

	// Sample times of today's clock: the coefficients are of the seconds since the first
	// point, and a sixth power of 1.7e9 must not swallow them.
	const double t0 = 1.7e9;
	std::vector<CHART_POINT> timed;
	// The last point lies at 600 s, where the sixth power adds 46.656 and the square takes off 72.
	// The tiny coefficient 1e-15 therefore matters and has to appear in the equation.
	for(int i = 0; i <= 20; i++) {
		const double t = i * 30.0;
		timed.push_back({t0 + t, 1e-15 * std::pow(t, 6) - 2e-4 * t * t + 5});
	}
	const CHART_FIT six = ChartFit(timed, 6, t0);
	ASSERT_TRUE(six.Ok);
	EXPECT_NEAR(six.Coef[6], 1e-15, 1e-20);
	EXPECT_NEAR(six.Coef[2], -2e-4, 1e-9);
	EXPECT_NEAR(six.Coef[0], 5, 1e-4);
	// At takes the full time and takes off the fit's origin itself; only the coefficients count
	// from t0.
	EXPECT_NEAR(six.At(t0 + 600), timed.back().Y, 1e-9);
	EXPECT_EQ(ChartFitEquation(six, "t", 600), "y = 1e-15·t⁶ - 0.0002·t² + 5");
}

TEST(ChartProcessing, TrendRefusesWhatCannotBeFitted)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		int degree;
		const char* error;
	};
	// A degree needs one more different x than its number. The cubic row has four points but only
	// three x, and a point with either coordinate not a number is left out, which leaves one
	// usable point in that row.
	const ROW rows[] = {
	    {"no points", {}, 1, "A trend of degree 1 needs points at 2 different x at least."},
	    {"one point", {{1, 2}}, 1, "A trend of degree 1 needs points at 2 different x at least."},
	    {"two points at one x", {{1, 2}, {1, 3}}, 1, "A trend of degree 1 needs points at 2 different x at least."},
	    {"a cubic through three x",
	     {{0, 1}, {1, 2}, {2, 0}, {2, 5}},
	     3,
	     "A trend of degree 3 needs points at 4 different x at least."},
	    {"points that are not numbers do not count",
	     {{0, 1}, {kNaN, 2}, {2, kNaN}},
	     1,
	     "A trend of degree 1 needs points at 2 different x at least."},
	    {"degree 0", {{0, 1}, {1, 2}}, 0, "The trend's degree must be 1 to 6."},
	    {"degree 7", Series(0, 20, [](double x) { return x; }), 7, "The trend's degree must be 1 to 6."},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CHART_FIT fit = ChartFit(row.points, row.degree, 0);
		EXPECT_FALSE(fit.Ok);
		EXPECT_EQ(fit.Error, row.error);
		// A failed fit yields no value and no equation, so it cannot be mistaken for a trend of
		// zero.
		EXPECT_TRUE(std::isnan(fit.At(1)));
		EXPECT_EQ(ChartFitEquation(fit, "x", 1), "");
	}
	const CHART_FIT two = ChartFit({{1, 2}, {3, 6}}, 1, 0);
	EXPECT_TRUE(two.Ok) << "two points fix a line";
}

TEST(ChartProcessing, SpectrumOfASineShowsItsFrequencyAndAmplitude)
{
	// 256 samples every 0.5 s of 10 + 3 sin(2π 0.125 t): 16 whole cycles, on bin 16.
	std::vector<CHART_POINT> sine;
	// The 256 samples span 128 s, so bins lie 1/128 Hz apart and 0.125 Hz is exactly bin 16. Steps
	// of 0.5 s are exact in a double even at 1.7e9, so the series counts as even and is not
	// resampled.
	for(int i = 0; i < 256; i++) {
		const double t = 1.7e9 + i * 0.5;
		sine.push_back({t, 10 + 3 * std::sin(2 * std::numbers::pi * 0.125 * i * 0.5)});
	}
	for(CHART_WINDOW window : {kWindowRectangular, kWindowHann, kWindowHamming, kWindowBlackman}) {
		SCOPED_TRACE(window);
		const CHART_SPECTRUM s = ChartSpectrum(sine, window);
		ASSERT_TRUE(s.Ok) << s.Error;
		EXPECT_FALSE(s.Resampled);
		EXPECT_DOUBLE_EQ(s.Interval, 0.5);
		// Half as many bins as samples, ending at half the sampling rate of 2 Hz. There is no bin
		// for frequency 0.
		ASSERT_EQ(s.Bins.size(), 128u) << "from 1/128 Hz up to 1 Hz";
		EXPECT_DOUBLE_EQ(s.Bins.front().X, 1.0 / 128);
		EXPECT_DOUBLE_EQ(s.Bins.back().X, 1.0);
		EXPECT_DOUBLE_EQ(s.PeakFrequency, 0.125);
		EXPECT_NEAR(s.PeakAmplitude, 3, 1e-9) << "the offset of 10 is taken off, the window's gain made good";
	}
	const CHART_SPECTRUM hann = ChartSpectrum(sine, kWindowHann);
	// Bins start at 1/128 Hz, so index 14 is bin 15, the neighbour below the peak at index 15.
	EXPECT_NEAR(hann.Bins[14].Y, 1.5, 1e-9) << "Hann spreads a bin's sine half into each neighbour";
	EXPECT_NEAR(hann.Bins[40].Y, 0, 1e-9);
}

TEST(ChartProcessing, SpectrumOfUnevenSamplesIsTakenAtTheirMeanInterval)
{
	// A sine of 0.0713 cycles per second, between bins 28 and 29, sampled about every second
	// with the times shaken by up to a quarter second.
	std::vector<CHART_POINT> shaken;
	// The two end points are not shaken, so 399 intervals span exactly 399 s and the mean interval
	// is 1. A shift of at most 0.25 s leaves neighbours at least half a second apart, so their
	// order holds.
	for(int i = 0; i < 400; i++) {
		const double t = i + (i == 0 || i == 399 ? 0 : 0.25 * std::sin(i * 1.3));
		shaken.push_back({t, 2 * std::sin(2 * std::numbers::pi * 0.0713 * t)});
	}
	const CHART_SPECTRUM s = ChartSpectrum(shaken, kWindowHann);
	ASSERT_TRUE(s.Ok) << s.Error;
	EXPECT_TRUE(s.Resampled);
	EXPECT_DOUBLE_EQ(s.Interval, 1);
	EXPECT_NEAR(s.PeakFrequency, 0.0713, 1.0 / 400) << "within a bin of the sine";
	// Halfway between bins a Hann window lowers a sine by about 15 percent, 0.3 of this amplitude
	// of 2; the rest of the tolerance is left for resampling.
	EXPECT_NEAR(s.PeakAmplitude, 2, 0.4) << "a sine between bins loses at most Hann's scalloping";

	std::vector<CHART_POINT> reversed(shaken.rbegin(), shaken.rend());
	EXPECT_EQ(ChartSpectrum(reversed, kWindowHann).Bins, s.Bins) << "points are taken in order of x";
}

TEST(ChartProcessing, SpectrumWindowKeepsASineBetweenBinsFromLeaking)
{
	// Between bins the rectangular window leaks a sine over the whole spectrum; the tapering
	// windows keep what lies far from the peak far smaller.
	std::vector<CHART_POINT> evenly;
	for(int i = 0; i < 400; i++)
		evenly.push_back({static_cast<double>(i), 2 * std::sin(2 * std::numbers::pi * 0.0713 * i)});
	// Adds up the amplitudes of bins more than 0.05 Hz from the sine, which is 20 bins of 1/400
	// Hz. What is near the peak is left out because tapering windows widen it.
	auto far = [&](CHART_WINDOW window) {
		const CHART_SPECTRUM s = ChartSpectrum(evenly, window);
		double sum = 0;
		for(const CHART_POINT& b : s.Bins)
			if(std::fabs(b.X - 0.0713) > 20.0 / 400)
				sum += b.Y;
		return sum;
	};
	const double rectangular = far(kWindowRectangular);
	// Hamming's side lobes start lower but fall off no faster than the rectangle's.
	const std::pair<CHART_WINDOW, double> windows[] = {{kWindowHann, 20}, {kWindowHamming, 5}, {kWindowBlackman, 20}};
	for(const auto& [window, factor] : windows) {
		SCOPED_TRACE(window);
		// With a factor of 20, the window's distant sum must be less than a twentieth of the
		// rectangle's.
		EXPECT_LT(far(window) * factor, rectangular);
	}
}

TEST(ChartProcessing, SpectrumRefusesTooFewPoints)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		const char* error;
	};
	const ROW rows[] = {
	    {"none", {}, "A spectrum needs 4 points at least."},
	    {"three", {{0, 1}, {1, 2}, {2, 1}}, "A spectrum needs 4 points at least."},
	    {"four, one not a number", {{0, 1}, {1, 2}, {2, kNaN}, {3, 1}}, "A spectrum needs 4 points at least."},
	    {"four at one x", {{5, 1}, {5, 2}, {5, 3}, {5, 4}}, "The points all lie at one x: they have no spectrum."},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CHART_SPECTRUM s = ChartSpectrum(row.points, kWindowHann);
		EXPECT_FALSE(s.Ok);
		EXPECT_EQ(s.Error, row.error);
		EXPECT_TRUE(s.Bins.empty());
	}
	// The smallest series accepted. Four samples one apart give bins at 0.25 and 0.5, and the
	// alternating values put everything on 0.5, half the sampling rate. Other bins count a
	// matching negative frequency as well; doubling this one would give 2 instead of 1.
	const CHART_SPECTRUM four = ChartSpectrum({{0, 1}, {1, -1}, {2, 1}, {3, -1}}, kWindowRectangular);
	ASSERT_TRUE(four.Ok);
	ASSERT_EQ(four.Bins.size(), 2u);
	EXPECT_DOUBLE_EQ(four.PeakFrequency, 0.5);
	EXPECT_DOUBLE_EQ(four.PeakAmplitude, 1) << "half the sampling rate has no twin to add";
}

TEST(ChartProcessing, MovingAverageKeepsEveryPoint)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		int width;
		std::vector<double> smooth;
	};
	const std::vector<CHART_POINT> five = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 10}};
	// At the ends the window shrinks to the points that exist: three wide, the first value is (1 +
	// 2) / 2 = 1.5 and the last (4 + 10) / 2 = 7. A point that is not a number is dropped from the
	// result, so its neighbours become adjacent and both average to 2.
	const ROW rows[] = {
	    {"three wide, shorter at the ends", five, 3, {1.5, 2, 3, 17.0 / 3, 7}},
	    {"five wide", five, 5, {2, 2.5, 4, 4.75, 17.0 / 3}},
	    {"an even width takes the next odd one", five, 4, {2, 2.5, 4, 4.75, 17.0 / 3}},
	    {"one wide leaves the values", five, 1, {1, 2, 3, 4, 10}},
	    {"wider than the series: every point the mean of those within reach", five, 99, {4, 4, 4, 4, 4}},
	    {"not a number left out", {{0, 1}, {1, kNaN}, {2, 3}}, 3, {2, 2}},
	    {"large values keep their small steps",
	     {{0, 1e9}, {1, 1e9 + 1}, {2, 1e9 + 2}},
	     3,
	     {1e9 + 0.5, 1e9 + 1, 1e9 + 1.5}},
	    {"none", {}, 3, {}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const std::vector<CHART_POINT> smooth = ChartMovingAverage(row.points, row.width);
		ASSERT_EQ(smooth.size(), row.smooth.size());
		for(std::size_t i = 0; i < smooth.size(); i++)
			EXPECT_DOUBLE_EQ(smooth[i].Y, row.smooth[i]) << i;
	}
	EXPECT_EQ(ChartMovingAverage(five, 3)[4].X, 4) << "each point keeps its x";
}

TEST(ChartProcessing, TrendCurveStaysOverTheData)
{
	const std::vector<CHART_POINT> line = {{10, 1}, {20, 3}};
	const CHART_FIT fit = ChartFit(line, 1, 0);
	// The view of 0 to 100 is narrowed to the data's 10 to 20, and 4 steps give 5 points: 10,
	// 12.5, 15, 17.5 and 20.
	const std::vector<CHART_POINT> curve = ChartTrendCurve(fit, line, 0, 100, 4);
	ASSERT_EQ(curve.size(), 5u);
	EXPECT_EQ(curve.front(), (CHART_POINT{10, 1}));
	EXPECT_NEAR(curve[2].X, 15, 1e-12);
	EXPECT_NEAR(curve[2].Y, 2, 1e-12);
	EXPECT_EQ(curve.back().X, 20);
	EXPECT_TRUE(ChartTrendCurve(fit, line, 30, 40, 4).empty()) << "a view past the data";
	// A failed fit gives an empty curve rather than points that are not numbers.
	EXPECT_TRUE(ChartTrendCurve(ChartFit({}, 1, 0), line, 0, 100, 4).empty());
}

TEST(ChartProcessing, TableLinesForClipboardAndCsv)
{
	struct ROW {
		const char* name;
		std::vector<std::string_view> cells;
		char separator;
		const char* line;
	};
	// The separator chooses the whole style. With a comma, cells holding a comma, quote or line
	// break are quoted, inner quotes are doubled and the line ends in CR LF. With a tab nothing is
	// quoted: a tab or line break inside a cell becomes a space, as it would otherwise start a new
	// cell or row, and the line ends in LF.
	const ROW rows[] = {
	    {"csv plain", {"09:00:00 26/03/07", "20.5"}, ',', "09:00:00 26/03/07,20.5\r\n"},
	    {"csv comma", {"Temp, inside", "1"}, ',', "\"Temp, inside\",1\r\n"},
	    {"csv quote doubled", {"say \"hi\"", "2"}, ',', "\"say \"\"hi\"\"\",2\r\n"},
	    {"csv line break", {"a\nb", "3"}, ',', "\"a\nb\",3\r\n"},
	    {"csv empty cell", {"", "4"}, ',', ",4\r\n"},
	    {"tab plain", {"Mon", "47"}, '\t', "Mon\t47\n"},
	    {"tab inside a cell", {"a\tb\nc", "5"}, '\t', "a b c\t5\n"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(ChartTableLine(row.cells, row.separator), row.line);
	}
}
