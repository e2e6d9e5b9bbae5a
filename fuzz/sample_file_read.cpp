// Sample files are text the application appends to, but anything may have changed them
// since: reading one must never crash (each line is also parsed from a buffer of its own
// exact size, so that a read past its end shows), and what is read is in time order, with
// finite values between the smallest and the largest reported.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "devices/sample_file.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

const std::string& ScratchFile()
{
	static const std::string path = [] {
		char name[] = "/tmp/sample_file_read.XXXXXX";
		int fd = mkstemp(name);
		if(fd >= 0)
			close(fd);
		return std::string(name);
	}();
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view input(reinterpret_cast<const char*>(data), size);
	size_t parsed = 0;
	for(std::string_view rest = input; !rest.empty();) {
		const size_t eol = rest.find('\n');
		std::string_view line = rest.substr(0, eol);
		rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
		std::unique_ptr<char[]> exact(new char[line.size()]);
		std::copy(line.begin(), line.end(), exact.get());
		CHART_POINT p;
		if(ParseSampleLine(std::string_view(exact.get(), line.size()), p)) {
			Check(std::isfinite(p.X) && std::isfinite(p.Y));
			parsed++;
		}
	}

	FILE* f = std::fopen(ScratchFile().c_str(), "wb");
	if(!f)
		return 0;
	std::fwrite(data, 1, size, f);
	std::fclose(f);
	double largest = NAN, smallest = NAN;
	std::vector<CHART_POINT> points = ReadSampleFile(ScratchFile(), largest, smallest);
	Check(points.size() == parsed);
	for(size_t i = 0; i < points.size(); i++) {
		Check(std::isfinite(points[i].Y) && points[i].Y <= largest && points[i].Y >= smallest);
		Check(i == 0 || points[i - 1].X <= points[i].X);
	}
	return 0;
}
