// Access keys chosen for the entries of one menu.

#include <gtest/gtest.h>

#include "app/core/access_keys.h"

namespace {

// Runs whole menus through AssignAccessKeys, then reads single marks with AccessKeyOf. Keys
// already given are set aside first. The other entries choose in list order, a free word start
// before a free inner letter, and stay unmarked when nothing is free.
TEST(AccessKeys, EachEntryGetsAKeyOfItsOwnAndGivenKeysStay)
{
	struct CASE {
		const char* name;
		std::vector<std::string> texts, keyed;
	} cases[] = {
	    {"the Devices menu: given keys are reserved before the others choose",
	     {"New device..", "Manage devices..", "View device..", "Device con&trols..", "Set actuator..",
	      "Set actuator group..", "Device &query..", "Averages chart..", "Chart..", "Device counts..", "Rules..",
	      "Basic.."},
	     {"&New device..", "&Manage devices..", "&View device..", "Device con&trols..", "&Set actuator..",
	      "Set &actuator group..", "Device &query..", "Averages &chart..", "C&hart..", "&Device counts..", "&Rules..",
	      "&Basic.."}},
	    {"a later given key is not taken by an earlier entry",
	     {"Tools", "Device con&trols.."},
	     {"T&ools", "Device con&trols.."}},
	    {"keys differ without regard to case", {"Alpha", "apple", "APPLE"}, {"&Alpha", "a&pple", "APP&LE"}},
	    {"word starts before inner letters", {"Save", "Save all"}, {"&Save", "Save &all"}},
	    {"digits count as keys", {"1st", "1"}, {"&1st", "1"}},
	    {"every letter taken: no key", {"ab", "ba", "a-b"}, {"&ab", "&ba", "a-b"}},
	    {"a literal ampersand is no mark", {"Salt && pepper", "Sugar"}, {"&Salt && pepper", "S&ugar"}},
	    {"blanks and dots are never keys", {"..", " "}, {"..", " "}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// In the first menu "Set actuator.." takes S, so "Set actuator group.." moves on to its
		// next word start, A. That leaves C for "Averages chart.." and the inner H for "Chart..".
		EXPECT_EQ(AssignAccessKeys(c.texts), c.keyed);
	}
}

TEST(AccessKeys, TheMarkedKeyIsReadInUpperCase)
{
	EXPECT_EQ(AccessKeyOf("Device &query.."), 'Q');
	EXPECT_EQ(AccessKeyOf("E&xit"), 'X');
	EXPECT_EQ(AccessKeyOf("Salt && pepper"), 0);
	// The doubled ampersand is passed over as a pair, so the single one after it marks P.
	EXPECT_EQ(AccessKeyOf("Salt && &pepper"), 'P');
	EXPECT_EQ(AccessKeyOf("trailing &"), 0);
	EXPECT_EQ(AccessKeyOf("plain"), 0);
}

} // namespace
