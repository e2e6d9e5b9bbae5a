#include "charts/chart_fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxTerms = kChartFitMaxDegree + 1;

// Horner's rule: the polynomial with coefficients `c` (lowest power first) at `u`.
double Polynomial(const std::vector<double>& c, double u)
{
	double v = 0;
	for(auto it = c.rbegin(); it != c.rend(); ++it)
		v = v * u + *it;
	return v;
}

// Solves the `n` by `n` system `a` x = `b` in place (Gaussian elimination, partial pivoting);
// false when a pivot vanishes next to the matrix's largest entry.
bool Solve(std::array<std::array<double, kMaxTerms>, kMaxTerms>& a, std::array<double, kMaxTerms>& b, int n)
{
	double largest = 0;
	for(int r = 0; r < n; r++)
		for(int c = 0; c < n; c++)
			largest = std::max(largest, std::fabs(a[r][c]));
	for(int col = 0; col < n; col++) {
		int pivot = col;
		for(int r = col + 1; r < n; r++)
			if(std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
				pivot = r;
		if(!(std::fabs(a[pivot][col]) > largest * 1e-14))
			return false;
		std::swap(a[pivot], a[col]);
		std::swap(b[pivot], b[col]);
		for(int r = col + 1; r < n; r++) {
			const double f = a[r][col] / a[col][col];
			for(int c = col; c < n; c++)
				a[r][c] -= f * a[col][c];
			b[r] -= f * b[col];
		}
	}
	for(int r = n - 1; r >= 0; r--) {
		double v = b[r];
		for(int c = r + 1; c < n; c++)
			v -= a[r][c] * b[c];
		b[r] = v / a[r][r];
	}
	return true;
}

double Binomial(int n, int k)
{
	double v = 1;
	for(int i = 1; i <= k; i++)
		v = v * (n - k + i) / i;
	return v;
}

std::string Number(double v)
{
	char text[32];
	const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
	return ec == std::errc() ? std::string(text, end) : std::string("?");
}

const char* Power(int i)
{
	static const char* const powers[] = {"", "", "²", "³", "⁴", "⁵", "⁶"};
	return powers[i];
}

} // namespace

double CHART_FIT::At(double x) const
{
	if(!Ok)
		return kNone;
	return Polynomial(Scaled, (x - Center) / Scale);
}

namespace {

// Each term of u = (t - c) / s, t = x - origin, spread over the powers of t.
void SpreadOverPowersOfT(CHART_FIT& fit, double origin, int terms)
{
	const double c = fit.Center - origin;
	fit.Coef.assign(static_cast<std::size_t>(terms), 0.0);
	for(int j = 0; j < terms; j++) {
		const double aj = fit.Scaled[static_cast<std::size_t>(j)] / std::pow(fit.Scale, j);
		for(int i = 0; i <= j; i++)
			fit.Coef[static_cast<std::size_t>(i)] += aj * Binomial(j, i) * std::pow(-c, j - i);
	}
}

// The residual RMS of `fit` over the `n` finite points, and R² where the values vary.
void MeasureGoodness(CHART_FIT& fit, const std::vector<CHART_POINT>& points, double meanY, std::size_t n)
{
	double residual = 0, spread = 0;
	for(const CHART_POINT& p : points) {
		if(!std::isfinite(p.X) || !std::isfinite(p.Y))
			continue;
		const double off = p.Y - fit.At(p.X);
		residual += off * off;
		spread += (p.Y - meanY) * (p.Y - meanY);
	}
	fit.ResidualRms = std::sqrt(residual / static_cast<double>(n));
	// Values that differ only by the rounding of their mean do not vary.
	const double rounding = 4 * std::numeric_limits<double>::epsilon() * std::fabs(meanY);
	if(spread > static_cast<double>(n) * rounding * rounding)
		fit.R2 = 1 - residual / spread;
}

} // namespace

CHART_FIT ChartFit(const std::vector<CHART_POINT>& points, int degree, double origin)
{
	CHART_FIT fit;
	fit.Degree = degree;
	fit.Origin = origin;
	if(degree < 1 || degree > kChartFitMaxDegree) {
		fit.Error = "The trend's degree must be 1 to " + std::to_string(kChartFitMaxDegree) + ".";
		return fit;
	}
	// A polynomial of degree d is fixed only by d + 1 different x.
	std::vector<double> xs;
	double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, sumY = 0;
	std::size_t n = 0;
	for(const CHART_POINT& p : points) {
		if(!std::isfinite(p.X) || !std::isfinite(p.Y))
			continue;
		n++;
		sumY += p.Y;
		xMin = std::min(xMin, p.X);
		xMax = std::max(xMax, p.X);
		if(xs.size() <= static_cast<std::size_t>(degree) && std::find(xs.begin(), xs.end(), p.X) == xs.end())
			xs.push_back(p.X);
	}
	if(xs.size() <= static_cast<std::size_t>(degree)) {
		fit.Error = "A trend of degree " + std::to_string(degree) + " needs points at " + std::to_string(degree + 1) +
		            " different x at least.";
		return fit;
	}
	// Least squares in u over [-1, 1], around the values' mean: the normal equations of raw
	// times (1.7e9 seconds) to the sixth power would lose every digit.
	fit.Center = xMin / 2 + xMax / 2;
	fit.Scale = xMax / 2 - xMin / 2;
	const double meanY = sumY / static_cast<double>(n);
	const int terms = degree + 1;
	std::array<double, 2 * kMaxTerms> powerSums{};
	std::array<double, kMaxTerms> b{};
	for(const CHART_POINT& p : points) {
		if(!std::isfinite(p.X) || !std::isfinite(p.Y))
			continue;
		const double u = (p.X - fit.Center) / fit.Scale;
		double up = 1;
		for(int i = 0; i < 2 * terms - 1; i++) {
			powerSums[static_cast<std::size_t>(i)] += up;
			if(i < terms)
				b[static_cast<std::size_t>(i)] += up * (p.Y - meanY);
			up *= u;
		}
	}
	std::array<std::array<double, kMaxTerms>, kMaxTerms> a{};
	for(int r = 0; r < terms; r++)
		for(int c = 0; c < terms; c++)
			a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = powerSums[static_cast<std::size_t>(r + c)];
	if(!Solve(a, b, terms)) {
		fit.Error = "The points lie too close together in x for a trend of degree " + std::to_string(degree) + ".";
		return fit;
	}
	fit.Scaled.assign(b.begin(), b.begin() + terms);
	fit.Scaled[0] += meanY;
	fit.Ok = true;

	SpreadOverPowersOfT(fit, origin, terms);
	MeasureGoodness(fit, points, meanY, n);
	return fit;
}

std::string ChartFitEquation(const CHART_FIT& fit, const std::string& var, double span)
{
	if(!fit.Ok)
		return {};
	if(!(span > 0) || !std::isfinite(span))
		span = 1;
	const int terms = static_cast<int>(fit.Coef.size());
	double largest = 0;
	for(int i = 0; i < terms; i++)
		largest = std::max(largest, std::fabs(fit.Coef[static_cast<std::size_t>(i)]) * std::pow(span, i));
	std::string text = "y =";
	bool first = true;
	for(int i = terms - 1; i >= 0; i--) {
		const double c = fit.Coef[static_cast<std::size_t>(i)];
		if(c == 0 || std::fabs(c) * std::pow(span, i) <= largest * 1e-9)
			continue;
		std::string number = Number(first ? c : std::fabs(c));
		if(i > 0 && (number == "1" || number == "-1"))
			number.pop_back();
		text += first ? " " : (c < 0 ? " - " : " + ");
		text += number;
		if(i > 0)
			text += (number.empty() || number == "-" ? "" : "·") + var + Power(i);
		first = false;
	}
	if(first)
		text += " 0";
	return text;
}
