#pragma once

// The frequency spectrum of a chart's series: the amplitude of each frequency in its
// values, by a discrete Fourier transform (FFTW) under a window function.

#include <limits>
#include <string>
#include <vector>

#include "devices/averages.h"

// The window the values are weighed with before the transform: Rectangular leaves them as
// they are (sharpest peaks, most leakage), Hann, Hamming and Blackman taper the ends.
enum CHART_WINDOW { kWindowRectangular, kWindowHann, kWindowHamming, kWindowBlackman };
inline constexpr int kChartWindows = 4;

// Fewer points than this give no spectrum.
inline constexpr int kChartSpectrumMinPoints = 4;

struct CHART_SPECTRUM {
	static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
	bool Ok = false;
	std::string Error; // why there is none, for the user
	// The x step of the evenly spaced series transformed, and whether the points had to be
	// resampled to it because they were not evenly spaced.
	double Interval = kNone;
	bool Resampled = false;
	// One point per frequency above 0 up to half the sampling rate: x in cycles per unit of
	// x (per second for times in seconds), y the amplitude of a sine of that frequency.
	std::vector<CHART_POINT> Bins;
	// The strongest frequency and its amplitude.
	double PeakFrequency = kNone;
	double PeakAmplitude = kNone;
};

// ChartSpectrum: the amplitude spectrum of the points under `window`. Points that are not
// numbers are left out and the rest are taken in order of x. The transform needs evenly
// spaced values: the points are taken as they are when every x lies within a millionth of
// the mean interval of its place on the even grid; otherwise the series is resampled by
// linear interpolation to as many points at the mean interval (x span / (count - 1)), which
// keeps every frequency below half the mean sampling rate. The mean is taken off first, so
// an offset does not hide the frequencies. Amplitudes are scaled by the window's sum, so a
// sine of amplitude A on a bin's frequency shows a peak of A.
// Fails, with a reason, for fewer than kChartSpectrumMinPoints points or points all at one x.
CHART_SPECTRUM ChartSpectrum(const std::vector<CHART_POINT>& points, CHART_WINDOW window);
