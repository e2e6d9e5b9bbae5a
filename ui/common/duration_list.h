#pragma once

// The drop list of durations (app/core/duration_table.h) as the dialogs show it.

class QComboBox;

// DurationList appends the entries to `list` (entry 0 "Permanent" or "None", entry 21
// "Automatic" only when `automatic`), selects the entry for `seconds` and returns its index.
int DurationList(QComboBox* list, int seconds, bool permanent, bool automatic);

// DurationListSeconds: the seconds of the entry chosen in a list filled as above.
int DurationListSeconds(const QComboBox* list);
