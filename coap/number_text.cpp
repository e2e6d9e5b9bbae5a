/*
 * Reads and writes numbers in device texts, giving a fallback value instead of an error for input
 * that does not fit.
 */
#include "coap/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

double ScanDouble(std::string_view text)
{
	size_t i = 0;
	while(i < text.size() && (text[i] == ' ' || text[i] == '\t'))
		i++;
	// from_chars accepts a minus sign but no plus sign.
	if(i < text.size() && text[i] == '+')
		i++;
	double value = 0;
	auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
	if(ec == std::errc::result_out_of_range) {
		// from_chars leaves the value alone on overflow; strtod gives +-HUGE_VAL or 0.
		std::string copy(text.substr(i, static_cast<size_t>(end - (text.data() + i))));
		return std::strtod(copy.c_str(), nullptr);
	}
	return ec == std::errc() ? value : 0;
}

std::int64_t ScanWhole(std::string_view text)
{
	double v = ScanDouble(text);
	if(std::isnan(v))
		return 0;
	// Converting a double outside the 64-bit range is undefined, so the limits lie slightly inside
	// it: 9.21e18 already saturates.
	if(v >= 9.2e18)
		return INT64_MAX;
	if(v <= -9.2e18)
		return INT64_MIN;
	return static_cast<std::int64_t>(v);
}

std::int64_t ScanLeadingInt(std::string_view text)
{
	std::int64_t v = 0;
	for(char c : text) {
		if(c < '0' || c > '9')
			break;
		// Tested before multiplying, so that v * 10 + 9 still fits.
		if(v > (INT64_MAX - 9) / 10)
			return -1;
		v = v * 10 + (c - '0');
	}
	return v;
}

std::string DoubleText(double value)
{
	char buf[32];
	auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
	return ec == std::errc() ? std::string(buf, end) : std::string("0");
}
