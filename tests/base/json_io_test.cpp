#include "base/json_io.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

struct INNER {
	int level = 5;
	std::string name = "lamp";
	void Jsonize(JsonIO& io) { io("Level", level)("Name", name); }
};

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
	EXPECT_EQ(r.big, 99);
	EXPECT_EQ(r.inner.level, 5);
	EXPECT_EQ(r.inner.name, "fan");
}

TEST(JsonIO, WrongTypeStopsReadingAndKeepsWhatWasRead)
{
	struct CASE {
		const char* name;
		const char* json;
		const char* error;
	};
	const CASE cases[] = {
	    {"text for a number", R"({"On": false, "Big": "12", "After": "changed"})", "Big: expected a number"},
	    {"number out of range", R"({"On": false, "Small": 300, "After": "changed"})", "Small: number out of range"},
	    {"array for an object", R"({"On": false, "Inner": [], "After": "changed"})", "Inner: expected an object"},
	    {"nested wrong type", R"({"On": false, "Items": [{"Level": 1}, {"Level": {}}], "After": "changed"})",
	     "Items.1.Level: expected a number"},
	    {"number for a text", R"({"On": false, "Inner": {"Name": 3}, "After": "changed"})",
	     "Inner.Name: expected a text"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		OUTER r;
		Json in;
		ASSERT_TRUE(ParseJson(c.json, in));
		std::string error;
		EXPECT_FALSE(LoadFromJson(r, in, &error));
		EXPECT_EQ(error, c.error);
		EXPECT_FALSE(r.on) << "members read before the fault keep their new value";
		EXPECT_EQ(r.after, "untouched") << "members after the fault keep their old value";
	}
}

TEST(JsonIO, UnsignedMembersReadValuesBuiltInCode)
{
	OUTER r;
	Json in = Json::object({{"Small", 200}, {"Big", 5}}); // signed integers, as code builds them
	ASSERT_TRUE(LoadFromJson(r, in));
	EXPECT_EQ(r.small, 200);
	EXPECT_FALSE(LoadFromJson(r, Json::object({{"Small", -1}})));
}

TEST(JsonIO, InvalidUtf8IsReplacedNeverThrown)
{
	Json in;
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
	for(int i = 0; i < (1 << 19); i++)
		accents += "\xC3\xA9";
	for(const std::string& huge : {"{\"Rules\": [\"" + std::string(1 << 20, 'a'), accents}) {
		EXPECT_FALSE(ParseJson(huge, out, &error));
		EXPECT_LE(error.size(), 240u);
		EXPECT_NE(error.find("parse error at line 1, column "), std::string::npos) << error;
		EXPECT_EQ(error.substr(error.size() - 3), "\xE2\x80\xA6") << error;
		EXPECT_TRUE(IsValidUtf8(error)) << error;
	}
}

} // namespace
