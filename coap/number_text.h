#pragma once

// Numbers in the texts that devices send and that the system writes: locale-free, read
// the way a C library's strtod reads a leading number, written in the shortest form that
// reads back to the same double.

#include <cstdint>
#include <string>
#include <string_view>

// ScanDouble: the decimal number at the start of `text` (after blanks and tabs, with an
// optional sign); 0 when the text does not begin with one.
double ScanDouble(std::string_view text);

// ScanWhole: ScanDouble with its fraction dropped, clamped to the 64-bit range (0 for NaN).
std::int64_t ScanWhole(std::string_view text);

// ScanLeadingInt: the decimal integer of the digits the text begins with, 0 when it does
// not begin with a digit; a run too long for 64 bits gives -1, which is no id.
std::int64_t ScanLeadingInt(std::string_view text);

// DoubleText: the shortest text that reads back to `value` ("21.5", "1234567", "1e+21").
std::string DoubleText(double value);
