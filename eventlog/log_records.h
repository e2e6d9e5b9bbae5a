#pragma once

// The records the event log's dialogs edit: how often a new log file starts, and the
// separators of an export. Plain values; the dialogs take a copy and hand back the result.

#include <array>

// "Log Settings".
struct LOG_SETTINGS {
	int Period = 0; // LOG_PERIOD: 0 daily, 1 weekly, 2 monthly, 3 yearly; -1 none chosen
};

// "Export Log": what goes between the columns of a line and between lines. NUL when none
// was chosen.
struct LOG_EXPORT {
	char ColumnSeparator = '\t';
	char LineSeparator = '\n';
};

// The 19 separator characters offered for an export, in their list order.
inline constexpr std::array<char, 19> kLogSeparators = {'\t', '\n', '\r', ',', ';', '.', '/', '\\', '~', '!',
                                                        '@',  '#',  '$',  '%', '^', '&', '*', '_',  '+'};

// The list position of separator `c`, -1 when it is not offered.
constexpr int LogSeparatorIndex(char c)
{
	for(int i = 0; i < static_cast<int>(kLogSeparators.size()); i++)
		if(kLogSeparators[i] == c)
			return i;
	return -1;
}
