#pragma once

// The event-log file: its name for a period, its line format and the appending writer.
// Plain C++ so that the reader can be fuzzed and the writer measured without a display.
//
// A line is the local time "YYYY/MM/DD hh:mm:ss", then TAB and the source (when the list
// shows sources), TAB and the type, TAB and the message, then LF. A TAB, CR or LF inside a
// field is written as a blank, so that no text can forge further fields or lines.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

// How often a new log file starts.
enum LOG_PERIOD { kLogDaily = 0, kLogWeekly = 1, kLogMonthly = 2, kLogYearly = 3 };

// One row of a log list.
struct LOG_ENTRY {
	std::string Time;
	std::string Source;
	std::string Type;
	std::string Data;
	bool operator==(const LOG_ENTRY&) const = default;
};

// LogFileName gives folder + "/" + the date part + ".Log" for the date of `now`: year-
// month-day (daily), the year-month-day of the Sunday that begins the week (weekly),
// year-month (monthly) or year (yearly), numbers without leading zeros. Any other period
// gives folder + ".Log", as older files named it.
[[nodiscard]] std::string LogFileName(const std::string& folder, int period, const LOCAL_TIME& now);

// LogTimeText formats "YYYY/MM/DD hh:mm:ss".
[[nodiscard]] std::string LogTimeText(const LOCAL_TIME& t);

// LogFileLine builds one file line, LF included; `source` is left out when null.
[[nodiscard]] std::string LogFileLine(std::string_view time, const std::string_view* source, std::string_view type,
                                      std::string_view message);
// The same appended to `line`.
void AppendLogFileLine(std::string& line, std::string_view time, const std::string_view* source, std::string_view type,
                       std::string_view message);

// SplitLogLine reads one line (without its LF) of a log file: the time up to the first TAB,
// which must not be the first character, then (with `withSource`) the source, the type, and
// the rest of the line, further TABs included, as the message. Lines with fewer fields give
// nothing. Without `withSource` the Source stays empty.
[[nodiscard]] std::optional<LOG_ENTRY> SplitLogLine(std::string_view line, bool withSource);

// ReadLogLines splits a whole log file's text into rows, skipping lines that do not split;
// a CR before the LF (a file edited elsewhere) is not part of the message.
[[nodiscard]] std::vector<LOG_ENTRY> ReadLogLines(std::string_view text, bool withSource);
// The same line by line from a stream, handing each row to `row`.
void ReadLogLines(std::istream& in, bool withSource, const std::function<void(LOG_ENTRY&&)>& row);

// The open log file. Each line goes to the file with one write on a descriptor opened for
// appending: it is in the kernel's hands as soon as Write returns, so a crash of the
// process loses no line logged before it, and the file's length is always the length of
// the lines written. A file cut short or emptied by someone else (a log rotation that
// copies and truncates) is written on at its new end; a file renamed away keeps taking
// the lines.
class LOG_FILE {
public:
	LOG_FILE() = default;
	~LOG_FILE() { Close(); }
	LOG_FILE(const LOG_FILE&) = delete;
	LOG_FILE& operator=(const LOG_FILE&) = delete;

	// Open opens `path` for appending, creating it when missing; false when it cannot.
	// Zero bytes that an older run reserved after its last line, and a line a crash cut off
	// before them, are cut from the file first.
	bool Open(const std::string& path);
	void Close();
	bool IsOpen() const { return fd_ >= 0; }
	// Write appends `line`; dropped when the file is not open or the disk refuses it.
	void Write(std::string_view line);

private:
	int fd_ = -1;
};
