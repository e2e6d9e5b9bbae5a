#pragma once

// The fixed choice of durations every dialog offers for a span of time (how long an
// actuation lasts, how often a control's state is asked for, how often a device is polled).
// Storage is always in seconds; a list shows only these entries:
//   0 "Permanent" or "None" (0 s), "1 second" ... "1 day" (86400 s), and as entry 21,
//   when the dialog offers it, "Automatic" (-1).

#include <string>

inline constexpr int kDurationAutomatic = 21; // index of "Automatic"
inline constexpr int kDurationCount = 22;     // entries with "Automatic"

// DurationLabel: the text of entry `index` (0 reads "Permanent" when `permanent`, else
// "None"); empty outside 0 to 21.
std::string DurationLabel(int index, bool permanent);

// DurationSeconds: the seconds stored for entry `index`; 0 outside 1 to 21.
int DurationSeconds(int index);

// DurationIndex: the entry shown for a stored number of seconds: the exact entry, or the
// next longer one. The seconds compare as unsigned, so a negative value (and one above a
// day) is "Automatic" in a list that has it and "1 day" in one that has not.
int DurationIndex(int seconds, bool automatic);
