#pragma once

// The units a control may report in: the SenML units registry of RFC 8428 (section 12.1),
// in the registry's order. The settings dialog offers each as "symbol (description)"; what
// is stored is the symbol alone.

#include <string>

struct SENML_UNIT {
	const char* Symbol;
	const char* Description; // UTF-8, not translated
};

inline constexpr int kSenmlUnitCount = 58;
extern const SENML_UNIT SenmlUnits[kSenmlUnitCount];

// SenmlUnitEntry: the text of unit `index` as the choice list shows it, "Cel (degrees
// Celsius)"; empty outside the table.
std::string SenmlUnitEntry(int index);

// UnitsFromEntry: what is stored for the Units text `text`: the symbol when the text is a
// whole entry of the list (the first that equals it), else the text as entered.
std::string UnitsFromEntry(const std::string& text);
