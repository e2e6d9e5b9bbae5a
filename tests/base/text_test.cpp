#include <gtest/gtest.h>

#include "base/format.h"
#include "base/hex.h"
#include "base/utf8.h"

namespace {

TEST(Utf8, MalformedSequencesAreReplaced)
{
	struct CASE {
		const char* name;
		std::string in;
		std::string out;
	};
	const std::string R = "\xEF\xBF\xBD";
	const CASE cases[] = {
	    {"ascii", "plain", "plain"},
	    {"two-byte", "\xC3\xA9", "\xC3\xA9"},
	    {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
	    {"lone continuation", "a\x80z", "a" + R + "z"},
	    {"overlong slash", "\xC0\xAF", R + R},
	    {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
	    {"surrogate", "\xED\xA0\x80", R + R + R},
	    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
	    {"truncated at end", "ok\xE2\x82", "ok" + R + R},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(SanitizeUtf8(c.in), c.out);
		EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
	}
}

TEST(Hex, RoundTripAndLenientReading)
{
	EXPECT_EQ(ToHex(std::string("\x03\x01\x02\xff", 4)), "030102ff");
	EXPECT_EQ(FromHexLenient("03 01:02FF"), std::string("\x03\x01\x02\xff", 4));
	EXPECT_EQ(FromHexLenient("abc"), "\xab");
}

TEST(Format, PrintfPlaceholdersTakeStrings)
{
	EXPECT_EQ(Format("%s is already running.", std::string("Dunmerrick Ferrowick")),
	          "Dunmerrick Ferrowick is already running.");
	EXPECT_EQ(Format("%d-%d-%d", 2027, 1, 5), "2027-1-5");
}

} // namespace
