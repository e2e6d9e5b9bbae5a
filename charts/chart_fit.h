#pragma once

// The trend of a chart's series: the least-squares polynomial through its points, of degree
// 1 (a straight line) up to kChartFitMaxDegree, and its equation as text.

#include <limits>
#include <string>
#include <vector>

#include "devices/averages.h"

inline constexpr int kChartFitMaxDegree = 6;

struct CHART_FIT {
	static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
	bool Ok = false;
	std::string Error; // why there is no fit, for the user
	int Degree = 0;
	// Coef[i] multiplies (x - Origin) to the power i.
	double Origin = 0;
	std::vector<double> Coef;
	// Share of the values' variance the curve explains (1: every point on it); not a number
	// when the values do not vary.
	double R2 = kNone;
	// Root mean square of the points' distances from the curve, in the values' unit.
	double ResidualRms = kNone;

	// The curve's value at x; not a number without a fit.
	[[nodiscard]] double At(double x) const;

	// The fit is solved in u = (x - Center) / Scale, which lies in [-1, 1] over the points.
	double Center = 0;
	double Scale = 1;
	std::vector<double> Scaled; // Scaled[i] multiplies u to the power i
};

// ChartFit: the polynomial of `degree` nearest the points (least squares), its coefficients
// given in powers of (x - origin): an origin near the points (the first sample's time rather
// than 1970) keeps them readable. Points that are not numbers are left out. Fails, with a
// reason, for a degree outside 1 .. kChartFitMaxDegree or fewer than degree + 1 different x.
CHART_FIT ChartFit(const std::vector<CHART_POINT>& points, int degree, double origin);

// ChartFitEquation: "y = 2·x + 1", "y = -0.25·x² + 2·x + 1.5" with `var` for x - origin,
// highest power first, six significant digits. Terms too small to change the curve by more
// than a billionth of its largest term over `span` (the points' largest |x - origin|) are
// left out, so rounding noise does not show as a tiny coefficient. Empty without a fit.
std::string ChartFitEquation(const CHART_FIT& fit, const std::string& var, double span);
