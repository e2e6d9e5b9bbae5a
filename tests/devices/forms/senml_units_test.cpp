// The units list: the SenML registry's symbols in order, how an entry reads, and which
// symbol is stored for a chosen entry.

#include "devices/forms/senml_units.h"

#include <gtest/gtest.h>

#include <set>

TEST(SenmlUnits, TheRegistryInItsOrder)
{
	// RFC 8428 section 12.1, the registry's rows top to bottom.
	const char* const symbols[] = {
	    "m",   "kg",   "g",     "s",   "A",     "K",   "cd",    "mol",      "Hz",    "rad", "sr",   "N",
	    "Pa",  "J",    "W",     "C",   "V",     "F",   "Ohm",   "S",        "Wb",    "T",   "H",    "Cel",
	    "lm",  "lx",   "Bq",    "Gy",  "Sv",    "kat", "m2",    "m3",       "l",     "m/s", "m/s2", "m3/s",
	    "l/s", "W/m2", "cd/m2", "bit", "bit/s", "lat", "lon",   "pH",       "dB",    "dBW", "Bspl", "count",
	    "/",   "%",    "%RH",   "%EL", "EL",    "1/s", "1/min", "beat/min", "beats", "S/m",
	};
	static_assert(std::size(symbols) == kSenmlUnitCount);
	for(int i = 0; i < kSenmlUnitCount; i++) {
		EXPECT_STREQ(SenmlUnits[i].Symbol, symbols[i]) << i;
	}
	struct ROW {
		int index;
		const char* entry;
	};
	const ROW rows[] = {
	    {0, "m (meter)"},
	    {23, "Cel (degrees Celsius)"},
	    {29, "kat (katal)"},
	    {46, "Bspl (bel (sound pressure level; logarithmic quantity))"},
	    {48, "/ (1 (Ratio e.g., value of a switch, note 2))"},
	    {49, "% (1 (Ratio e.g., value of a switch, note 2))"},
	    // The curly quotation marks as UTF-8 bytes.
	    {54, "1/min (1 per minute (event rate, \xE2\x80\x9Crpm\xE2\x80\x9D))"},
	    {57, "S/m (Siemens per meter (conductivity))"},
	    {-1, ""},
	    {kSenmlUnitCount, ""},
	};
	for(const ROW& row : rows) {
		EXPECT_EQ(SenmlUnitEntry(row.index), row.entry) << row.index;
	}
}

TEST(SenmlUnits, EveryEntryStoresItsOwnSymbol)
{
	std::set<std::string> stored;
	for(int i = 0; i < kSenmlUnitCount; i++) {
		SCOPED_TRACE(SenmlUnits[i].Symbol);
		EXPECT_EQ(UnitsFromEntry(SenmlUnitEntry(i)), SenmlUnits[i].Symbol);
		stored.insert(UnitsFromEntry(SenmlUnitEntry(i)));
	}
	EXPECT_EQ(stored.size(), static_cast<size_t>(kSenmlUnitCount)) << "two entries store the same symbol";
}

TEST(SenmlUnits, TextsThatAreNoWholeEntryAreStoredAsEntered)
{
	const char* const texts[] = {
	    "",
	    "Cel",
	    "Watts",
	    "degrees (custom)",       // ends with ")" but is no entry
	    "Cel (degrees Celsius) ", // a trailing blank
	    "cel (degrees Celsius)",  // case matters
	    "(degrees Celsius)",
	};
	for(const char* text : texts) {
		EXPECT_EQ(UnitsFromEntry(text), text);
	}
}
