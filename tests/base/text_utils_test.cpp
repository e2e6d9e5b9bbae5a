#include "base/json_tree.h"
#include "base/text_utils.h"

#include <gtest/gtest.h>

#include "base/json_io.h"
#include "base/utf8.h"

namespace {

TEST(ScanHex, ReadsLeadingDigits)
{
	struct CASE {
		const char* text;
		std::uint64_t value;
		std::uint32_t count;
	};
	const CASE cases[] = {
	    {"1a2B>3", 0x1A2B, 4},
	    {"", 0, 0},
	    {"xyz", 0, 0},
	    {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull, 16},
	    // 17 digits: the first one is shifted out.
	    {"123456789abcdef01", 0x23456789abcdef01ull, 17},
	    {"0009 tail", 9, 4},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.text);
		std::uint32_t count = 99;
		EXPECT_EQ(ScanHex(c.text, &count), c.value);
		EXPECT_EQ(count, c.count);
	}
	EXPECT_EQ(ScanHex("7f"), 0x7fu);
}

TEST(PrettyJson, LaysOutNestedBrackets)
{
	struct CASE {
		const char* in;
		const char* out;
	};
	const CASE cases[] = {
	    {"", ""},
	    {"[1,[2,3],4]", "[\n    1,\n    [\n        2,\n        3\n    ],\n    4\n]\n"},
	    {"[1]", "[\n    1\n]\n"},
	    {"{}", "{\n    \n}\n"},
	    {"{\"a\":1, \"b\": 2}", "{\n    \"a\": 1,\n    \"b\": 2\n}\n"},
	    // Places that already break the line are copied; the levels still count.
	    {"{\n\"a\":[\n1,\n2]\n}\n", "{\n\"a\": [\n1,\n2]\n}\n"},
	    // A closing bracket at level 0 leaves the level at 0.
	    {"]]1", "\n]\n]\n1"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(PrettyJson(c.in), c.out);
	}
}

TEST(PrettyJson, KeepsValidJsonValid)
{
	const char* texts[] = {
	    R"({"a\"b":"x\\","c":["}",{"d":"\"[,:"}],"e":{"f":null,"g":-1.5e3}})",
	    R"([[],{},"\u00e9",true,false,0])",
	    R"({"path":"C:\\dir\\","q":"say \"hi\", ok"})",
	};
	for(const char* text : texts) {
		SCOPED_TRACE(text);
		Json before, after;
		ASSERT_TRUE(ParseJson(text, before));
		const std::string pretty = PrettyJson(text);
		ASSERT_TRUE(ParseJson(pretty, after)) << pretty;
		EXPECT_EQ(before, after);
	}
}

TEST(PrettyJson, StringCutShortEndsTheOutput)
{
	EXPECT_EQ(PrettyJson(R"(["ab\"c)"), "[\n    \"ab\\\"c");
	EXPECT_EQ(PrettyJson("[\"ab\\"), "[\n    \"ab\\");
}

TEST(PrettyText, DeepNestingStaysBounded)
{
	const size_t depth = 20'000;
	const std::string json = std::string(depth, '[') + std::string(depth, ']');
	const std::string xml = std::string(depth, '<') + std::string(depth, '>');
	// Each bracket costs at most two line breaks and two capped indentations.
	const size_t bound = 2 * depth * (2 + 2 * 4 * kMaxPrettyDepth + 1);
	EXPECT_LE(PrettyJson(json).size(), bound);
	EXPECT_LE(PrettyXml(xml).size(), bound);
	// Below the cap indentation still follows the level.
	EXPECT_NE(PrettyJson("[[[1]]]").find("\n            1\n"), std::string::npos);
}

TEST(PrettyXml, BreaksAtMarks)
{
	struct CASE {
		const char* in;
		const char* out;
	};
	const CASE cases[] = {
	    {"<a>1</a>", "<\n    a\n>\n1<\n    /a\n>\n"},
	    {"<a x=\"<>\">", "<\n    a x=\"<>\"\n>\n"},
	    {"<a>\n<b>", "<\n    a>\n<\n    b\n>\n"},
	    {"", ""},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(PrettyXml(c.in), c.out);
	}
}

TEST(PrettyKeyValues, BreaksOutsideQuotes)
{
	EXPECT_EQ(PrettyKeyValues(R"(</a>;rt="x;y";ct=0,</b>;if=s)"),
	          "</a>;\n    rt = \"x;y\";\n    ct = 0,\n</b>;\n    if = s");
	EXPECT_EQ(PrettyKeyValues("plain text"), "plain text");
	// An unclosed quote keeps the rest as it is.
	EXPECT_EQ(PrettyKeyValues("a=\"b,c=d"), "a = \"b,c=d");
}

TEST(EscapeControls, ControlBytesBecomeEscapes)
{
	struct CASE {
		std::string in, out;
	} cases[] = {
	    {"plain text", "plain text"},
	    {std::string("a\0b", 3), "a\\x00b"},
	    {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
	    {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
	    {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},                    // the log line's own rules handle these
	    {"\xc3\xa9t\xc3\xa9 \xff", "\xc3\xa9t\xc3\xa9 \\xff"}, // a byte outside UTF-8 is escaped
	    {"back\\slash", "back\\slash"},
	    {"", ""},
	};
	for(const CASE& c : cases) {
		EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
		std::string store;
		EXPECT_EQ(WithControlsEscaped(c.in, store), c.out) << c.in;
	}
}

// Plain text is checked eight bytes at a time: a byte to escape is found at every place in
// such a group and after it, and the bytes on either side of the printable range count.
TEST(EscapeControls, FindsTheByteToEscapeAtEveryPlaceInLinesOfEveryLength)
{
	const std::string line = "Kitchen light [192.168.1.20] <3311/0/5850> value 17";
	struct BYTE_CASE {
		char byte;
		const char* escaped; // empty: kept as it is
	} bytes[] = {{'\x1f', "\\x1f"}, {'\0', "\\x00"},   {'\t', ""},        {' ', ""},
	             {'~', ""},         {'\x7f', "\\x7f"}, {'\x80', "\\x80"}, {'\xff', "\\xff"}};
	for(const BYTE_CASE& b : bytes)
		for(size_t length = 0; length <= line.size(); ++length)
			for(size_t at = 0; at <= length; ++at) {
				const std::string plain = line.substr(0, length);
				std::string in = plain;
				in.insert(at, 1, b.byte);
				std::string out = plain;
				out.insert(at, *b.escaped ? std::string(b.escaped) : std::string(1, b.byte));
				SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(b.byte))
				                                << " at " << at << " of " << length);
				EXPECT_EQ(EscapeControls(in), out);
				std::string store;
				EXPECT_EQ(WithControlsEscaped(in, store), out);
			}
}

// Bytes that are not well-formed UTF-8 (RFC 3629 section 4) are escaped one by one;
// well-formed characters of every length stay as they are.
TEST(EscapeControls, BytesOutsideUtf8BecomeEscapes)
{
	struct CASE {
		const char* name;
		std::string in, out;
	} cases[] = {
	    {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5",
	     "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5"},
	    {"highest and lowest of each length",
	     "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
	     "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
	    {"lone continuation bytes",
	     "a\x80"
	     "b\xbf",
	     "a\\x80b\\xbf"},
	    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
	    {"overlong NUL", "\xc1\x80", "\\xc1\\x80"},
	    {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
	    {"overlong four bytes", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
	    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
	    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
	    {"never in UTF-8", "\xf5\xfe\xff", "\\xf5\\xfe\\xff"},
	    {"cut short before ASCII", "\xe2\x82x", "\\xe2\\x82x"},
	    {"cut short at the end", "ok \xf0\x9f\x94", "ok \\xf0\\x9f\\x94"},
	    {"cut short before a character", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"},
	    {"with control characters", "\x1b\x9b\xc3\xa9\x7f", "\\x1b\\x9b\xc3\xa9\\x7f"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string out = EscapeControls(c.in);
		EXPECT_EQ(out, c.out);
		EXPECT_TRUE(IsValidUtf8(out));
		std::string store;
		EXPECT_EQ(WithControlsEscaped(c.in, store), c.out);
	}
}

} // namespace
