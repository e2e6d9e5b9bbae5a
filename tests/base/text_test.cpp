/*
 * Checks the text helpers for UTF-8 repair, cutting to a byte limit, hex and printf-style
 * formatting, each against literal bytes. The UTF-8 tests also hold the helpers against one
 * another: validity must agree with what the repair changes, and a cut must not break valid text.
 */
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
	// U+FFFD in UTF-8. One stands for each bad byte, not for each bad sequence, so the three bytes
	// of a surrogate give three.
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
		// Text is valid exactly when the repair leaves it unchanged.
		EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
	}
}

TEST(Utf8, CutTextEndsLongTextWithAnEllipsisOnACharacterBoundary)
{
	struct CASE {
		const char* name;
		std::string in;
		size_t max;
		std::string out;
	};
	// The ellipsis takes three bytes of the limit. With a limit of 9, six bytes remain; in "abcde"
	// plus a two-byte character the sixth is only its first half, so the cut falls back to five.
	// In a run of continuation bytes it falls back three at most, from 7 to 4.
	const std::string E = "\xE2\x80\xA6";
	const std::string e = "\xC3\xA9";            // two bytes
	const std::string euro = "\xE2\x82\xAC";     // three bytes
	const std::string face = "\xF0\x9F\x98\x80"; // four bytes
	const CASE cases[] = {
	    {"short", "abc", 10, "abc"},
	    {"empty", "", 3, ""},
	    {"exactly the limit", "abcdefghij", 10, "abcdefghij"},
	    {"one byte over", "abcdefghijk", 10, "abcdefg" + E},
	    {"only the ellipsis fits", "abcd", 3, E},
	    {"two-byte character before the cut", "abcd" + e + "wxyz", 9, "abcd" + e + E},
	    {"cut inside a two-byte character", "abcde" + e + "xyz", 9, "abcde" + E},
	    {"cut after two bytes of a three-byte character", "ab" + euro + euro, 7, "ab" + E},
	    {"cut after one byte of a three-byte character", "abc" + euro + "xyz", 7, "abc" + E},
	    {"cut inside a four-byte character", "abc" + face + "xyz", 9, "abc" + E},
	    {"four-byte character just fits", "abc" + face + "wxyz", 10, "abc" + face + E},
	    {"not UTF-8: a run of continuation bytes", std::string(20, '\x80'), 10, std::string(4, '\x80') + E},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string cut = CutText(c.in, c.max);
		EXPECT_EQ(cut, c.out);
		EXPECT_LE(cut.size(), c.max);
		// Valid input must stay valid; input that was already malformed is exempt.
		EXPECT_TRUE(!IsValidUtf8(c.in) || IsValidUtf8(cut));
	}
}

TEST(Hex, RoundTripAndLenientReading)
{
	EXPECT_EQ(ToHex(std::string("\x03\x01\x02\xff", 4)), "030102ff");
	EXPECT_EQ(FromHexLenient("03 01:02FF"), std::string("\x03\x01\x02\xff", 4));
	// A last digit without a partner is dropped.
	EXPECT_EQ(FromHexLenient("abc"), "\xab");
}

TEST(Format, PrintfPlaceholdersTakeStrings)
{
	EXPECT_EQ(Format("%s is already running.", std::string("Dunmerrick Ferrowick")),
	          "Dunmerrick Ferrowick is already running.");
	EXPECT_EQ(Format("%d-%d-%d", 2027, 1, 5), "2027-1-5");
}

} // namespace
