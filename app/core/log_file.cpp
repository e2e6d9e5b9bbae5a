/*
 * Names log files by period, formats entries as tab-separated lines, parses such lines back and
 * appends lines to a file. Writer and reader share the column order time, optional source, type,
 * message. Nothing in a line marks whether the source is there, so both sides must agree on it.
 * The open file is one descriptor, with -1 for closed.
 */
#include "app/core/log_file.h"

#include <cerrno>
#include <chrono>
#include <istream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "base/format.h"

std::string LogFileName(const std::string& folder, int period, const LOCAL_TIME& now)
{
	using namespace std::chrono;
	switch(period) {
	case kLogDaily: return Format("%s/%d-%d-%d.Log", folder, now.year, now.month, now.day);
	case kLogWeekly: {
		// The week runs Sunday to Saturday; the weekday is taken from the date itself.
		const sys_days day{year{now.year} / month{static_cast<unsigned>(now.month)} /
		                   std::chrono::day{static_cast<unsigned>(now.day)}};
		// The encoding counts from Sunday as 0, so it is the number of days to go back. A
		// Wednesday 1 January gives 3 and leads to 29 December, which is why the year is also
		// taken from the Sunday.
		const year_month_day sunday{day - days{weekday{day}.c_encoding()}};
		return Format("%s/%d-%u-%u.Log", folder, static_cast<int>(sunday.year()), static_cast<unsigned>(sunday.month()),
		              static_cast<unsigned>(sunday.day()));
	}
	case kLogMonthly: return Format("%s/%d-%d.Log", folder, now.year, now.month);
	case kLogYearly: return Format("%s/%d.Log", folder, now.year);
	default: return folder + ".Log";
	}
}

std::string LogTimeText(const LOCAL_TIME& t)
{
	return Format("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

namespace {

// Each tab or line break becomes one space, so no field can add a column or a row, and the length
// stays the same.
void AppendField(std::string& out, std::string_view field)
{
	for(char c : field)
		out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

} // namespace

std::string LogFileLine(std::string_view time, const std::string_view* source, std::string_view type,
                        std::string_view message)
{
	std::string line;
	// The 4 covers three tabs and the newline; without a source one byte is spare.
	line.reserve(time.size() + (source ? source->size() : 0) + type.size() + message.size() + 4);
	AppendField(line, time);
	if(source) {
		line += '\t';
		AppendField(line, *source);
	}
	line += '\t';
	AppendField(line, type);
	line += '\t';
	AppendField(line, message);
	line += '\n';
	return line;
}

std::optional<LOG_ENTRY> SplitLogLine(std::string_view line, bool withSource)
{
	const size_t timeEnd = line.find('\t');
	if(timeEnd == std::string_view::npos || timeEnd == 0)
		return std::nullopt;
	LOG_ENTRY entry;
	entry.Time = line.substr(0, timeEnd);
	size_t from = timeEnd + 1;
	// Takes the text up to the next tab and steps past it; with no tab left it fails and changes
	// nothing.
	auto nextField = [&](std::string& out) {
		const size_t end = line.find('\t', from);
		if(end == std::string_view::npos)
			return false;
		out = line.substr(from, end - from);
		from = end + 1;
		return true;
	};
	if(withSource && !nextField(entry.Source))
		return std::nullopt;
	if(!nextField(entry.Type))
		return std::nullopt;
	// The rest of the line is the message, so it may be empty or contain tabs.
	entry.Data = line.substr(from);
	return entry;
}

void ReadLogLines(std::istream& in, bool withSource, const std::function<void(LOG_ENTRY&&)>& row)
{
	std::string line;
	while(std::getline(in, line)) {
		if(!line.empty() && line.back() == '\r')
			line.pop_back();
		if(auto entry = SplitLogLine(line, withSource))
			row(std::move(*entry));
	}
}

std::vector<LOG_ENTRY> ReadLogLines(std::string_view text, bool withSource)
{
	std::vector<LOG_ENTRY> rows;
	std::istringstream in{std::string(text)};
	ReadLogLines(in, withSource, [&rows](LOG_ENTRY&& entry) { rows.push_back(std::move(entry)); });
	return rows;
}

bool LOG_FILE::Open(const std::string& path)
{
	// Closing first means a failed open leaves no file open, and Write then does nothing.
	Close();
	fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
	return fd_ >= 0;
}

void LOG_FILE::Close()
{
	if(fd_ >= 0)
		::close(fd_);
	fd_ = -1;
}

void LOG_FILE::Write(std::string_view line)
{
	// One write per line: with O_APPEND the line lands whole at the end of the file and is
	// in the kernel's hands when Write returns.
	while(fd_ >= 0 && !line.empty()) {
		const ssize_t n = ::write(fd_, line.data(), line.size());
		if(n < 0) {
			if(errno == EINTR)
				continue;
			return; // a full disk drops the line; the list still shows it
		}
		// After a partial write the loop goes on with the remaining bytes.
		line.remove_prefix(static_cast<size_t>(n));
	}
}
