#pragma once

// SAMPLE_TAIL: the samples appended to a control's sample file since it was last read, so
// that an open chart takes each new value with the time the file holds for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/averages.h"

// ReadSampleLines: the samples of the whole lines at the start of `data` (a last line
// without its line feed is left), in file order; `used` is the length of those lines.
// Lines that do not read as samples are skipped.
std::vector<CHART_POINT> ReadSampleLines(std::string_view data, std::size_t& used);

class SAMPLE_TAIL {
public:
	// Starts at the present end of the file at `path` (0 when there is none yet).
	explicit SAMPLE_TAIL(std::string path);

	// The samples of the whole lines added since the last read, in file order; a line not
	// yet ended waits for the next read. A file that got shorter (replaced or emptied) is
	// followed from its new end.
	std::vector<CHART_POINT> ReadNew();

	[[nodiscard]] std::uint64_t Offset() const { return offset_; }

private:
	std::string path_;
	std::uint64_t offset_ = 0;
};
