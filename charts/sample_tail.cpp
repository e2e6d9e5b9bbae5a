/*
 * Follows a growing sample file by byte offset. ReadNew reads from offset_ to the size just
 * measured, and ReadSampleLines parses the whole lines. The offset then advances only by the bytes
 * used, so an unfinished line is read again next time.
 */
#include "charts/sample_tail.h"

#include <fstream>
#include <string_view>
#include <system_error>
#include <filesystem>

#include "devices/sample_file.h"

namespace {

std::uint64_t SizeOf(const std::string& path)
{
	std::error_code error;
	const std::uintmax_t size = std::filesystem::file_size(path, error);
	// A missing file counts as empty, so one created later is read from its start.
	return error ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

std::vector<CHART_POINT> ReadSampleLines(std::string_view data, std::size_t& used)
{
	std::vector<CHART_POINT> points;
	const std::size_t end = data.rfind('\n');
	used = end == std::string_view::npos ? 0 : end + 1;
	std::string_view rest = data.substr(0, used);
	while(!rest.empty()) {
		const std::size_t eol = rest.find('\n');
		CHART_POINT p;
		if(ParseSampleLine(rest.substr(0, eol), p))
			points.push_back(p);
		// `rest` ends in a line feed, so eol is always found.
		rest.remove_prefix(eol + 1);
	}
	return points;
}

SAMPLE_TAIL::SAMPLE_TAIL(std::string path) : path_(std::move(path)), offset_(path_.empty() ? 0 : SizeOf(path_)) {}

std::vector<CHART_POINT> SAMPLE_TAIL::ReadNew()
{
	std::vector<CHART_POINT> points;
	if(path_.empty())
		return points;
	const std::uint64_t size = SizeOf(path_);
	if(size < offset_)
		offset_ = size;
	if(size == offset_)
		return points;
	std::ifstream in(path_, std::ios::binary);
	if(!in)
		return points;
	std::string data(static_cast<std::size_t>(size - offset_), '\0');
	in.seekg(static_cast<std::streamoff>(offset_));
	in.read(data.data(), static_cast<std::streamsize>(data.size()));
	// Drops the zero filling after a short read.
	data.resize(static_cast<std::size_t>(in.gcount()));
	std::size_t used = 0;
	points = ReadSampleLines(data, used);
	offset_ += used;
	return points;
}
