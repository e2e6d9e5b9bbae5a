/*
 * Checks the JSON layer through two nested records whose single Jsonize method serves both storing
 * and loading. StoreAsJson turns a record into a tree and LoadFromJson fills one from a tree,
 * while ParseJson and DumpJson convert between tree and text. Most cases look at what happens to a
 * member, and to its neighbours, when the input is missing, mistyped, out of range or badly
 * encoded.
 */
#include "base/json_io.h"

#include <gtest/gtest.h>

#include "base/json_tree.h"
#include "base/utf8.h"

namespace {

// The defaults are neither zero nor empty, so a member the reader left alone shows in the result:
// an element with only a Level comes out with the name "lamp".
struct INNER {
	int level = 5;
	std::string name = "lamp";
	void Jsonize(JsonIO& io) { io("Level", level)("Name", name); }
};

// The member "After" is visited last, so a changed value there proves that reading got past every
// earlier key. "Small" is the narrow one: 300 does not fit an unsigned char.
struct OUTER {
	bool on = true;
	std::int64_t big = 0;
	double ratio = 0.5;
	unsigned char small = 7;
	INNER inner;
	std::vector<INNER> items;
	std::string after = "untouched";
	void Jsonize(JsonIO& io)
	{
		io("On", on)("Big", big)("Ratio", ratio)("Small", small)("Inner", inner)("Items", items)("After", after);
	}
};

TEST(JsonIO, WritesKeysInDeclarationOrderAndReadsThemBack)
{
	OUTER a;
	a.on = false;
	a.big = 1234567890123;
	a.ratio = 0.1;
	a.inner.level = -3;
	a.items = {{1, "x"}, {2, "y"}};
	Json j = StoreAsJson(a);
	// Compared as text because key order matters here, and the unsigned char must appear as the
	// number 7, not as a character.
	EXPECT_EQ(DumpJson(j, -1),
	          R"({"On":false,"Big":1234567890123,"Ratio":0.1,"Small":7,"Inner":{"Level":-3,"Name":"lamp"},)"
	          R"("Items":[{"Level":1,"Name":"x"},{"Level":2,"Name":"y"}],"After":"untouched"})");

	OUTER b;
	ASSERT_TRUE(LoadFromJson(b, j));
	EXPECT_EQ(DumpJson(StoreAsJson(b)), DumpJson(j));
}

TEST(JsonIO, MissingOrNullKeysLeaveMembersAsTheyWere)
{
	OUTER r;
	r.big = 99;
	Json in;
	ASSERT_TRUE(ParseJson(R"({"On": false, "Big": null, "Inner": {"Name": "fan"}})", in));
	ASSERT_TRUE(LoadFromJson(r, in));
	EXPECT_FALSE(r.on);
	// Null counts as absent, so the 99 set beforehand stays; a partly given "Inner" likewise keeps
	// its own Level.
	EXPECT_EQ(r.big, 99);
	EXPECT_EQ(r.inner.level, 5);
	EXPECT_EQ(r.inner.name, "fan");
}

// A value of the wrong type keeps the member's value, is named once, and costs nothing
// else: neither the keys after it nor the rest of an array's element or the elements after.
TEST(JsonIO, WrongTypeIsNamedAndTheReadingGoesOn)
{
	struct CASE {
		const char* name;
		const char* json;
		// Each entry is the path to the value, with array positions counted from 0, then the
		// reason.
		std::vector<std::string> errors;
		bool on;           // after reading
		const char* items; // "Items" after reading
	};
	// In the last case the second element's Level is true, which is accepted as the number 1 and
	// so adds no error; only the text "x" in the first element is reported.
	const CASE cases[] = {
	    {"text for a number",
	     R"({"On": false, "Big": "12", "After": "changed"})",
	     {"Big: expected a number"},
	     false,
	     "[]"},
	    {"number out of range",
	     R"({"On": false, "Small": 300, "After": "changed"})",
	     {"Small: number out of range"},
	     false,
	     "[]"},
	    {"array for an object",
	     R"({"On": false, "Inner": [], "After": "changed"})",
	     {"Inner: expected an object"},
	     false,
	     "[]"},
	    {"the first key",
	     R"({"On": "yes", "Items": [{"Level": 1}], "After": "changed"})",
	     {"On: expected true or false"},
	     true,
	     R"([{"Level":1,"Name":"lamp"}])"},
	    {"inside an array's element",
	     R"({"On": false, "Items": [{"Level": {}, "Name": "a"}, {"Level": 2}], "After": "changed"})",
	     {"Items.0.Level: expected a number"},
	     false,
	     R"([{"Level":5,"Name":"a"},{"Level":2,"Name":"lamp"}])"},
	    {"an element of the wrong kind",
	     R"({"On": false, "Items": [3, {"Level": 2}], "After": "changed"})",
	     {"Items.0: expected an object"},
	     false,
	     R"([{"Level":5,"Name":"lamp"},{"Level":2,"Name":"lamp"}])"},
	    {"several, in document order",
	     R"({"On": false, "Big": [], "Inner": {"Name": 3}, "Items": [{"Level": "x"}, {"Level": true}], "After": "changed"})",
	     {"Big: expected a number", "Inner.Name: expected a text", "Items.0.Level: expected a number"},
	     false,
	     R"([{"Level":5,"Name":"lamp"},{"Level":1,"Name":"lamp"}])"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		OUTER r;
		r.big = 77;
		Json in;
		ASSERT_TRUE(ParseJson(c.json, in));
		std::string error;
		EXPECT_FALSE(LoadFromJson(r, in, &error));
		EXPECT_EQ(error, c.errors.front()) << "the first one";
		// LoadFromJson hands back just the first error, so the same record is read again through a
		// reader that keeps the list. "Items" must still match afterwards, which shows that a
		// second read replaces the array instead of appending to it.
		JsonIO io = JsonIO::Reader(in);
		JsonizeValue(io, r);
		EXPECT_EQ(io.Errors(), c.errors);
		EXPECT_EQ(io.FailCount(), c.errors.size());

		EXPECT_EQ(r.on, c.on);
		EXPECT_EQ(r.big, 77) << "a wrong value leaves the member";
		EXPECT_EQ(r.small, 7);
		EXPECT_EQ(r.inner.name, "lamp");
		EXPECT_EQ(r.after, "changed") << "the keys after the fault are read";
		EXPECT_EQ(DumpJson(StoreAsJson(r)["Items"], -1), c.items);
	}
}

// A file of nothing but wrong values is counted whole but named only so far.
TEST(JsonIO, ManyWrongValuesAreCountedAndTheFirstNamed)
{
	Json in = Json::object();
	in["Items"] = Json::array();
	const size_t n = JsonIO::kMaxKeptErrors * 3;
	for(size_t i = 0; i < n; i++)
		in["Items"].push_back({{"Level", "x"}});
	OUTER r;
	JsonIO io = JsonIO::Reader(in);
	JsonizeValue(io, r);
	EXPECT_EQ(io.FailCount(), n);
	ASSERT_EQ(io.Errors().size(), JsonIO::kMaxKeptErrors);
	// Each element fails once, so the last error kept belongs to element kMaxKeptErrors - 1.
	EXPECT_EQ(io.Errors().back(), "Items." + std::to_string(JsonIO::kMaxKeptErrors - 1) + ".Level: expected a number");
	EXPECT_EQ(r.items.size(), n);
}

TEST(JsonIO, UnsignedMembersReadValuesBuiltInCode)
{
	OUTER r;
	Json in = Json::object({{"Small", 200}, {"Big", 5}}); // signed integers, as code builds them
	ASSERT_TRUE(LoadFromJson(r, in));
	EXPECT_EQ(r.small, 200);
	// -1 is refused instead of wrapping round to 255.
	EXPECT_FALSE(LoadFromJson(r, Json::object({{"Small", -1}})));
}

TEST(JsonIO, InvalidUtf8IsReplacedNeverThrown)
{
	Json in;
	// The literal is split because a hex escape takes every hex digit that follows, and "b" would
	// become part of \xff. The final \xc3 starts a two-byte character that never ends; it and \xff
	// each turn into one U+FFFD, the bytes EF BF BD.
	ASSERT_TRUE(ParseJson("{\"Name\": \"a\xff"
	                      "b\xc3\"}",
	                      in));
	EXPECT_EQ(in["Name"].get<std::string>(), "a\xEF\xBF\xBD"
	                                         "b\xEF\xBF\xBD");

	INNER r;
	r.name = "bad \xfe text";
	std::string out;
	EXPECT_NO_THROW(out = DumpJson(StoreAsJson(r)));
	Json back;
	ASSERT_TRUE(ParseJson(out, back));
	EXPECT_EQ(back["Name"].get<std::string>(), "bad \xEF\xBF\xBD text");
}

TEST(JsonIO, ParseRefusesBrokenAndHostileInputWithAReason)
{
	const char* bad[] = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}}"};
	for(const char* text : bad) {
		SCOPED_TRACE(text);
		// A recognisable value, so that a failed parse that cleared or half filled the output
		// would show.
		Json out = 42;
		std::string error;
		EXPECT_FALSE(ParseJson(text, out, &error));
		EXPECT_FALSE(error.empty());
		EXPECT_EQ(out, 42) << "output untouched on failure";
	}
	std::string deep(100000, '[');
	std::string error;
	Json out;
	EXPECT_FALSE(ParseJson(deep, out, &error));
	EXPECT_EQ(error, "nested too deeply");
	// Brackets inside strings do not count as nesting.
	EXPECT_TRUE(ParseJson("{\"a\": \"" + std::string(1000, '[') + "\"}", out));

	// The text the reason quotes from a huge input is cut, on a character boundary, to keep
	// the reason within a few hundred bytes.
	std::string accents = "[\"";
	// Two bytes per character make about 1 MiB, and a cut at an arbitrary byte could split one of
	// them.
	for(int i = 0; i < (1 << 19); i++)
		accents += "\xC3\xA9";
	// Neither string is ever closed, so the faulty token is the whole rest of the input.
	for(const std::string& huge : {"{\"Rules\": [\"" + std::string(1 << 20, 'a'), accents}) {
		EXPECT_FALSE(ParseJson(huge, out, &error));
		EXPECT_LE(error.size(), 240u);
		EXPECT_NE(error.find("parse error at line 1, column "), std::string::npos) << error;
		// These three bytes are the ellipsis that marks the cut.
		EXPECT_EQ(error.substr(error.size() - 3), "\xE2\x80\xA6") << error;
		EXPECT_TRUE(IsValidUtf8(error)) << error;
	}
}

} // namespace
