#pragma once

// Where a control's values go: its statistics and, when the control's StoreData is on,
// its sample file in the configuration folder, one line per value ("YYYY-MM-DD hh:mm:ss",
// a tab, the value, a line feed), read back whole for the value chart.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "devices/device_ctrl.h"

// SampleFileName: the name of the control's sample file, fixed by what identifies the
// control and not by how names are shown: its Name, a blank and "<" Node ">" (only
// "<" Node ">" without a Name), with letters, digits and blanks kept, "(", "<", "{"
// written as "(", ")", ">", "}" as ")" and everything else as "_", then "#", the device's
// id, "-", the control's id and ".Data". The ids keep the files of two controls apart even
// when their names are equal (two devices' "Lamp").
std::string SampleFileName(const DEVICE_CTRL& ctrl, std::int32_t deviceId);

// SampleFileNames: SampleFileName first, then the other names the control's samples were
// stored under while the file followed the display name (node hidden, which left a blank
// after the Name, or shown with IPSO names), each once.
std::vector<std::string> SampleFileNames(const DEVICE_CTRL& ctrl, std::int32_t deviceId);

// SampleFilePath: SampleFileName in the configuration folder (GetCfgFolder), where new
// samples go; empty while there is no folder.
std::string SampleFilePath(const DEVICE_CTRL& ctrl, std::int32_t deviceId);

// AddSample: a new value of the control. Value = value; the statistics roll to the
// clock's present and take the value at the present or, when `unixTime` is not 0, at that
// time (a SenML record's time); with StoreData the value is appended to the sample file.
// A value that is not finite changes only Value.
void AddSample(DEVICE_CTRL& ctrl, std::int32_t deviceId, double value, std::int64_t unixTime, const CLOCK& clock);

// AppendSample: one line at the end of the sample file, created when missing, on a line
// of its own also when the file's last line is unterminated; the time is `unixTime` (0:
// the clock's present) in local time. A file that cannot be opened or written is logged
// once ("Failure") and again only after a write has worked in between.
void AppendSample(DEVICE_CTRL& ctrl, std::int32_t deviceId, double value, std::int64_t unixTime, const CLOCK& clock);

// ReadSamples: the points of all the control's sample files (SampleFileNames) in time order
// (x the local civil time as CivilSeconds, y the value; lines of equal time keep their
// order, the files' in SampleFileNames order) with the largest and smallest value, which
// stay untouched when there is no point. Lines whose time or value does not read are
// skipped.
std::vector<CHART_POINT> ReadSamples(const DEVICE_CTRL& ctrl, std::int32_t deviceId, double& largest, double& smallest);
std::vector<CHART_POINT> ReadSampleFile(const std::string& path, double& largest, double& smallest);

// The line of one sample, and the parse of one line (false for a line to skip).
std::string SampleLine(const LOCAL_TIME& time, double value);
[[nodiscard]] bool ParseSampleLine(std::string_view line, CHART_POINT& point);
