/*
 * Holds a fixed table of units and converts between a unit's symbol and the longer text shown for
 * choosing it. Both directions build that text with the same function, so a chosen entry is
 * recognised by rebuilding the entries and comparing. Text that matches none passes through
 * unchanged, which lets a user enter a unit of their own.
 */
#include "devices/forms/senml_units.h"

// The rows must fill all kSenmlUnitCount places: a missing one would leave null pointers, from
// which SenmlUnitEntry cannot build a string. The symbols are unique, so entries differ even where
// descriptions are the same, as for "/" and "%".
const SENML_UNIT SenmlUnits[kSenmlUnitCount] = {
    {"m", "meter"},
    {"kg", "kilogram"},
    {"g", "gram"},
    {"s", "second"},
    {"A", "ampere"},
    {"K", "kelvin"},
    {"cd", "candela"},
    {"mol", "mole"},
    {"Hz", "hertz"},
    {"rad", "radian"},
    {"sr", "steradian"},
    {"N", "newton"},
    {"Pa", "pascal"},
    {"J", "joule"},
    {"W", "watt"},
    {"C", "coulomb"},
    {"V", "volt"},
    {"F", "farad"},
    {"Ohm", "ohm"},
    {"S", "siemens"},
    {"Wb", "weber"},
    {"T", "tesla"},
    {"H", "henry"},
    {"Cel", "degrees Celsius"},
    {"lm", "lumen"},
    {"lx", "lux"},
    {"Bq", "becquerel"},
    {"Gy", "gray"},
    {"Sv", "sievert"},
    {"kat", "katal"},
    {"m2", "square meter (area)"},
    {"m3", "cubic meter (volume)"},
    {"l", "liter (volume)"},
    {"m/s", "meter per second (velocity)"},
    {"m/s2", "meter per square second (acceleration)"},
    {"m3/s", "cubic meter per second (flow rate)"},
    {"l/s", "liter per second (flow rate)"},
    {"W/m2", "watt per square meter (irradiance)"},
    {"cd/m2", "candela per square meter (luminance)"},
    {"bit", "bit (information content)"},
    {"bit/s", "bit per second (data rate)"},
    {"lat", "degrees latitude (note 1)"},
    {"lon", "degrees longitude (note 1)"},
    {"pH", "pH value (acidity; logarithmic quantity)"},
    {"dB", "decibel (logarithmic quantity)"},
    {"dBW", "decibel relative to 1 W (power level)"},
    {"Bspl", "bel (sound pressure level; logarithmic quantity)"},
    {"count", "1 (counter value)"},
    {"/", "1 (Ratio e.g., value of a switch, note 2)"},
    {"%", "1 (Ratio e.g., value of a switch, note 2)"},
    {"%RH", "Percentage (Relative Humidity)"},
    {"%EL", "Percentage (remaining battery energy level)"},
    {"EL", "seconds (remaining battery energy level)"},
    {"1/s", "1 per second (event rate)"},
    {"1/min", "1 per minute (event rate, \u201crpm\u201d)"},
    {"beat/min", "1 per minute (Heart rate in beats per minute)"},
    {"beats", "1 (Cumulative number of heart beats)"},
    {"S/m", "Siemens per meter (conductivity)"},
};

std::string SenmlUnitEntry(int index)
{
	// Valid positions are 0 to 57; 0 gives "m (meter)".
	if(index < 0 || index >= kSenmlUnitCount)
		return {};
	return std::string(SenmlUnits[index].Symbol) + " (" + SenmlUnits[index].Description + ")";
}

std::string UnitsFromEntry(const std::string& text)
{
	// Each entry ends in ")", so other text, such as the bare symbol "Cel", is returned without
	// building the entries.
	if(text.empty() || text.back() != ')')
		return text;
	// The match is exact: "Cel (degrees Celsius)" gives "Cel", but "Cel (warm)" matches nothing
	// and is kept whole.
	for(int i = 0; i < kSenmlUnitCount; i++)
		if(text == SenmlUnitEntry(i))
			return SenmlUnits[i].Symbol;
	return text;
}
