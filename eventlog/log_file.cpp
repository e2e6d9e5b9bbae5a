#include "eventlog/log_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <istream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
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
		const year_month_day sunday{day - days{weekday{day}.c_encoding()}};
		return Format("%s/%d-%u-%u.Log", folder, static_cast<int>(sunday.year()), static_cast<unsigned>(sunday.month()),
		              static_cast<unsigned>(sunday.day()));
	}
	case kLogMonthly: return Format("%s/%d-%d.Log", folder, now.year, now.month);
	case kLogYearly: return Format("%s/%d.Log", folder, now.year);
	default: return folder + ".Log";
	}
}

namespace {

// Writes `value` as `width` decimal digits, with leading zeros, ending before `end`.
void PutDigits(char* end, int value, int width)
{
	for(; width > 0; --width) {
		*--end = static_cast<char>('0' + value % 10);
		value /= 10;
	}
}

} // namespace

std::string LogTimeText(const LOCAL_TIME& t)
{
	// Every line carries one: formatted by hand, as "%04d/%02d/%02d %02d:%02d:%02d" would
	// for the dates a clock gives.
	if(t.year < 0 || t.year > 9999 || t.month < 0 || t.month > 99 || t.day < 0 || t.day > 99 || t.hour < 0 ||
	   t.hour > 99 || t.minute < 0 || t.minute > 99 || t.second < 0 || t.second > 99)
		return Format("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
	std::string text = "0000/00/00 00:00:00";
	PutDigits(text.data() + 4, t.year, 4);
	PutDigits(text.data() + 7, t.month, 2);
	PutDigits(text.data() + 10, t.day, 2);
	PutDigits(text.data() + 13, t.hour, 2);
	PutDigits(text.data() + 16, t.minute, 2);
	PutDigits(text.data() + 19, t.second, 2);
	return text;
}

namespace {

bool BreaksLine(char c)
{
	return c == '\t' || c == '\r' || c == '\n';
}

// Appends `field`, each TAB, CR and LF as a blank; the runs between them go in one piece.
// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void AppendField(std::string& out, std::string_view field)
{
	const char* p = field.data();
	const char* const end = p + field.size();
	while(p != end) {
		const char* run = p;
		while(p != end && !BreaksLine(*p))
			++p;
		out.append(run, static_cast<size_t>(p - run));
		if(p != end) {
			out += ' ';
			++p;
		}
	}
}

} // namespace

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void AppendLogFileLine(std::string& line, std::string_view time, const std::string_view* source,
                                    std::string_view type, std::string_view message)
{
	line.reserve(line.size() + time.size() + (source ? source->size() : 0) + type.size() + message.size() + 4);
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
}

std::string LogFileLine(std::string_view time, const std::string_view* source, std::string_view type,
                        std::string_view message)
{
	std::string line;
	AppendLogFileLine(line, time, source, type, message);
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

namespace {

// The offset after the last byte before `size` for which `keep` holds, 0 when none does;
// `size` when the file cannot be read.
template <class KEEP>
size_t EndOfLast(int fd, size_t size, KEEP keep)
{
	char block[65536];
	for(size_t at = size; at > 0;) {
		const size_t chunk = std::min(at, sizeof block);
		if(::pread(fd, block, chunk, static_cast<off_t>(at - chunk)) != static_cast<ssize_t>(chunk))
			return size;
		for(size_t i = chunk; i > 0; --i)
			if(keep(block[i - 1]))
				return at - chunk + i;
		at -= chunk;
	}
	return 0;
}

// The end of the text of a file of `size` bytes. Older runs wrote the file through a
// mapping that reserved zero bytes after the last line; one that ended without closing the
// file left them there, after a line the crash cut off: both are no text.
size_t WrittenEnd(int fd, size_t size)
{
	const size_t end = EndOfLast(fd, size, [](char c) { return c != 0; });
	if(end == size)
		return size;
	return EndOfLast(fd, end, [](char c) { return c == '\n'; });
}

} // namespace

bool LOG_FILE::Open(const std::string& path)
{
	Close();
	fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
	if(fd_ < 0)
		return false;
	struct stat st {};
	if(::fstat(fd_, &st) == 0 && st.st_size > 0) {
		const size_t size = static_cast<size_t>(st.st_size);
		const size_t end = WrittenEnd(fd_, size);
		if(end != size)
			(void)::ftruncate(fd_, static_cast<off_t>(end));
	}
	return true;
}

void LOG_FILE::Close()
{
	if(fd_ < 0)
		return;
	::close(fd_);
	fd_ = -1;
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void LOG_FILE::Write(std::string_view line)
{
	if(fd_ < 0)
		return;
	// The kernel appends at the file's end as it is now, whatever its length was before.
	while(!line.empty()) {
		const ssize_t n = ::write(fd_, line.data(), line.size());
		if(n < 0 && errno == EINTR)
			continue;
		if(n <= 0)
			return; // a full disk drops the line; the list still shows it
		line.remove_prefix(static_cast<size_t>(n));
	}
}
