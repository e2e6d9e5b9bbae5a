#include "charts/chart_spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Spacing off the even grid by less than this share of the interval counts as even: times
// read back from a file in whole milliseconds are not resampled for their rounding.
constexpr double kEvenTolerance = 1e-6;

struct FFTW_FREE {
	void operator()(void* p) const { fftw_free(p); }
};
struct FFTW_PLAN_DESTROY {
	void operator()(fftw_plan p) const { fftw_destroy_plan(p); }
};

// The periodic form of each window (the weight at i of N), the one a spectrum wants: a
// whole number of cycles of the tapering cosines fits the transformed length.
double Weight(CHART_WINDOW window, std::size_t i, std::size_t n)
{
	const double phase = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
	switch(window) {
	case kWindowHann: return 0.5 - 0.5 * std::cos(phase);
	case kWindowHamming: return 0.54 - 0.46 * std::cos(phase);
	case kWindowBlackman: return 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
	case kWindowRectangular: break;
	}
	return 1;
}

// The values at x0, x0 + step, ... (as many as there are points) by linear interpolation
// between the points (sorted by x) on either side; of two points at one x the later wins.
std::vector<double> Resample(const std::vector<CHART_POINT>& sorted, double step)
{
	const std::size_t n = sorted.size();
	std::vector<double> values(n);
	std::size_t j = 0;
	for(std::size_t i = 0; i < n; i++) {
		const double t = i + 1 == n ? sorted.back().X : sorted.front().X + static_cast<double>(i) * step;
		while(j + 2 < n && sorted[j + 1].X <= t)
			j++;
		const CHART_POINT& a = sorted[j];
		const CHART_POINT& b = sorted[j + 1];
		if(!(b.X > a.X))
			values[i] = b.Y;
		else
			values[i] = a.Y + (b.Y - a.Y) * std::clamp((t - a.X) / (b.X - a.X), 0.0, 1.0);
	}
	return values;
}

// The values of the sorted points at even steps of their mean interval: as they are when
// they lie that way already, else resampled (noted in `s`).
std::vector<double> EvenlySpaced(const std::vector<CHART_POINT>& sorted, double span, CHART_SPECTRUM& s)
{
	const std::size_t n = sorted.size();
	s.Interval = span / static_cast<double>(n - 1);
	for(std::size_t i = 0; i < n && !s.Resampled; i++)
		s.Resampled = std::fabs(sorted[i].X - sorted.front().X - static_cast<double>(i) * s.Interval) >
		              kEvenTolerance * s.Interval;
	if(s.Resampled)
		return Resample(sorted, s.Interval);
	std::vector<double> values;
	values.reserve(n);
	for(const CHART_POINT& p : sorted)
		values.push_back(p.Y);
	return values;
}

} // namespace

CHART_SPECTRUM ChartSpectrum(const std::vector<CHART_POINT>& points, CHART_WINDOW window)
{
	CHART_SPECTRUM s;
	std::vector<CHART_POINT> sorted;
	sorted.reserve(points.size());
	for(const CHART_POINT& p : points)
		if(std::isfinite(p.X) && std::isfinite(p.Y))
			sorted.push_back(p);
	const std::size_t n = sorted.size();
	if(n < static_cast<std::size_t>(kChartSpectrumMinPoints)) {
		s.Error = "A spectrum needs " + std::to_string(kChartSpectrumMinPoints) + " points at least.";
		return s;
	}
	if(n > static_cast<std::size_t>(INT_MAX)) {
		s.Error = "There are too many points for a spectrum.";
		return s;
	}
	std::stable_sort(sorted.begin(), sorted.end(),
	                 [](const CHART_POINT& a, const CHART_POINT& b) { return a.X < b.X; });
	const double span = sorted.back().X - sorted.front().X;
	if(!(span > 0)) {
		s.Error = "The points all lie at one x: they have no spectrum.";
		return s;
	}
	const std::vector<double> values = EvenlySpaced(sorted, span, s);

	double mean = 0;
	for(double v : values)
		mean += v;
	mean /= static_cast<double>(n);
	const std::size_t bins = n / 2 + 1;
	std::unique_ptr<double, FFTW_FREE> in(fftw_alloc_real(n));
	std::unique_ptr<fftw_complex, FFTW_FREE> out(fftw_alloc_complex(bins));
	if(!in || !out) {
		s.Error = "There is not enough memory for the spectrum.";
		return s;
	}
	double weights = 0;
	for(std::size_t i = 0; i < n; i++) {
		const double w = Weight(window, i, n);
		weights += w;
		in.get()[i] = (values[i] - mean) * w;
	}
	// FFTW's planner is not thread-safe: the charts run on the GUI thread only. Estimating
	// (no trial runs) is quick enough for the one transform made of each series.
	std::unique_ptr<fftw_plan_s, FFTW_PLAN_DESTROY> plan(
	    fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE));
	if(!plan) {
		s.Error = "The spectrum could not be computed.";
		return s;
	}
	fftw_execute(plan.get());

	// A sine of amplitude A on bin k puts A / 2 times the window's sum into bins k and n - k;
	// the transform of real values keeps only the first, so it counts twice, except at half
	// the sampling rate, which has no twin.
	s.Bins.reserve(bins - 1);
	const double duration = static_cast<double>(n) * s.Interval;
	for(std::size_t k = 1; k < bins; k++) {
		const double magnitude = std::hypot(out.get()[k][0], out.get()[k][1]);
		const double twice = 2 * k == n ? 1 : 2;
		const CHART_POINT bin{static_cast<double>(k) / duration, twice * magnitude / weights};
		if(s.Bins.empty() || bin.Y > s.PeakAmplitude) {
			s.PeakFrequency = bin.X;
			s.PeakAmplitude = bin.Y;
		}
		s.Bins.push_back(bin);
	}
	s.Ok = true;
	return s;
}
