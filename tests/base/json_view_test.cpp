/*
 * Checks JSON parsed into views against two yardsticks: the record a text should produce, and the
 * tree that the other parser builds from the same text. The usual path runs from JSON_DOC::Parse
 * to the root view, and from there into LoadFromJson, ToJson or a walk by key and cursor. Record
 * results are turned back into JSON and compared with the defaults plus an expected change, so an
 * unwanted change to another member shows too. A JSON_DOC can be parsed again, and the last test
 * relies on the new outcome replacing the old one.
 */
#include "base/json_tree.h"
#include "base/json_view.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/json_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Its defaults are neither zero nor empty, so a member that was skipped can be told from one that
// was cleared: {"Name": "fan"} must leave level at 5.
struct VIEW_INNER {
	int level = 5;
	std::string name = "lamp";
	void Jsonize(JsonIO& io) { io("Level", level)("Name", name); }
};

// Holds a member for each kind of value the reading rules tell apart. After comes last in Jsonize,
// so a case that changes it shows that reading went on past an earlier error.
struct VIEW_RECORD {
	bool on = true;
	int small = 7;
	unsigned char byte = 9;
	std::int64_t whole = 1;
	std::uint64_t count = 2;
	double ratio = 0.5;
	std::string text = "x";
	std::vector<int> list;
	VIEW_INNER inner;
	Json free;
	std::string after = "untouched";
	// One listing serves both directions: LoadFromJson fills the members through it and
	// StoreAsJson writes them out, so a member missing here would also be missing from the
	// comparison.
	void Jsonize(JsonIO& io)
	{
		io("On", on)("Small", small)("Byte", byte)("Whole", whole)("Count", count)("Ratio", ratio)("Text", text)(
		    "List", list)("Inner", inner)("Free", free)("After", after);
	}
};

// The same JSON value, each number of the same kind (integer or floating).
bool SameTree(const Json& a, const Json& b)
{
	// The tree has separate types for signed and unsigned integers, yet 1 held as either counts as
	// the same kind here, so integers are compared by value before the types are.
	if(a.is_number_integer() && b.is_number_integer())
		return a == b;
	// The library's == takes 1 and 1.0 as equal; comparing types first keeps them apart.
	if(a.type() != b.type())
		return false;
	// Containers are walked by hand because a plain == on them would compare the numbers inside
	// without regard to their kind.
	if(a.is_object()) {
		if(a.size() != b.size())
			return false;
		// Only ia is tested against its end; the equal sizes checked above keep ib in range.
		for(auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
			if(ia.key() != ib.key() || !SameTree(ia.value(), ib.value()))
				return false;
		return true;
	}
	if(a.is_array()) {
		if(a.size() != b.size())
			return false;
		for(size_t i = 0; i < a.size(); i++)
			if(!SameTree(a[i], b[i]))
				return false;
		return true;
	}
	return a == b;
}

// Wraps inner in depth pairs of open and close: Nested(2, "[", "1", "]") gives [[1]]. An empty
// close leaves the brackets open.
std::string Nested(int depth, const char* open, const char* inner, const char* close)
{
	std::string s;
	for(int i = 0; i < depth; i++)
		s += open;
	s += inner;
	for(int i = 0; i < depth; i++)
		s += close;
	return s;
}

// The reading rules, on records read from a parsed document's views: what each text
// changes from the record's defaults, and the first value it could not read.
TEST(JsonView, RecordsReadByTheRules)
{
	// An expected error starts with the path to the value, names joined by dots and array elements
	// counted from 0: the "x" in [4, "x", 6] is List.1.
	struct CASE {
		const char* name;
		std::string json;
		// Applied as a merge patch, so {"Inner": {"Level": 1}} keeps the default Name, while an
		// array replaces the old one whole. A null member would remove its key, so it cannot stand
		// for an expected null.
		const char* changed; // members that differ from the defaults afterwards
		const char* error;   // empty: read whole
	};
	// Several numbers sit on a limit. -9007199254740993 is one beyond 2^53 in size and would lose
	// its last digit in a double; 9.2233720368547758e18 is 2^63, one more than a signed 64-bit
	// integer holds. Doubles are cut towards zero, 3.9 to 3 and -2.5 to -2, but -0.5 is refused
	// for an unsigned member although cutting it would give 0.
	const CASE cases[] = {
	    {"missing keys", R"({})", R"({})", ""},
	    {"null keys", R"({"On": null, "Small": null, "Text": null, "Inner": null, "List": null})", R"({})", ""},
	    {"unknown keys", R"({"Other": [1, {"x": 2}], "Small": 8})", R"({"Small": 8})", ""},
	    {"plain values",
	     R"({"On": false, "Small": -3, "Whole": -9007199254740993, "Count": 18446744073709551615, "Ratio": 1e-3,)"
	     R"( "Text": "a\"b\u00e9\ud83d\ude00", "List": [1, 2, 3], "Inner": {"Name": "fan"}})",
	     R"({"On": false, "Small": -3, "Whole": -9007199254740993, "Count": 18446744073709551615, "Ratio": 0.001,)"
	     R"( "Text": "a\"bé😀", "List": [1, 2, 3], "Inner": {"Name": "fan"}})",
	     ""},
	    {"doubles read into integers", R"({"Small": 3.9, "Whole": -2.5, "Byte": 255.0, "Count": 7.99})",
	     R"({"Small": 3, "Whole": -2, "Byte": 255, "Count": 7})", ""},
	    {"booleans read as signed numbers", R"({"Small": true, "Whole": false})", R"({"Small": 1, "Whole": 0})", ""},
	    {"a boolean is no unsigned number", R"({"Small": true, "Byte": false})", R"({"Small": 1})",
	     "Byte: expected a number"},
	    {"numbers read as booleans", R"({"On": 0})", R"({"On": false})", ""},
	    {"a fraction is true", R"({"On": 0.25})", R"({})", ""},
	    {"integers read as doubles", R"({"Ratio": -4})", R"({"Ratio": -4.0})", ""},
	    {"65-bit integer read as a double", R"({"Ratio": 36893488147419103232})",
	     R"({"Ratio": 36893488147419103232.0})", ""},
	    {"duplicate key: the last value", R"({"Text": "first", "Small": 1, "Text": "last", "Small": 2})",
	     R"({"Text": "last", "Small": 2})", ""},
	    {"duplicate key: a last null leaves the member", R"({"Small": 1, "Small": null})", R"({})", ""},
	    {"invalid UTF-8 replaced",
	     "{\"Text\": \"a\xff"
	     "b\xc3\"}",
	     R"({"Text": "a\ufffdb\ufffd"})", ""},
	    {"free value kept as it stands", R"({"Free": {"b": [1, -1, 1.5, true, null, "s"], "a": {}}})",
	     R"({"Free": {"b": [1, -1, 1.5, true, null, "s"], "a": {}}})", ""},
	    {"text for a number", R"({"On": false, "Small": "12", "After": "changed"})",
	     R"({"On": false, "After": "changed"})", "Small: expected a number"},
	    {"number for a text", R"({"On": false, "Inner": {"Level": 1, "Name": 3}, "After": "changed"})",
	     R"({"On": false, "Inner": {"Level": 1}, "After": "changed"})", "Inner.Name: expected a text"},
	    {"text for a boolean", R"({"On": "yes", "Small": 1})", R"({"Small": 1})", "On: expected true or false"},
	    {"array for an object", R"({"Small": 1, "Inner": [], "After": "changed"})",
	     R"({"Small": 1, "After": "changed"})", "Inner: expected an object"},
	    {"object for an array", R"({"List": {}})", R"({})", "List: expected an array"},
	    {"wrong element keeps its place", R"({"List": [4, "x", 6], "After": "changed"})",
	     R"({"List": [4, 0, 6], "After": "changed"})", "List.1: expected a number"},
	    {"duplicate key: a last wrong type counts", R"({"Inner": {"Level": 1}, "Inner": 5})", R"({})",
	     "Inner: expected an object"},
	    {"above the range", R"({"On": false, "Byte": 256})", R"({"On": false})", "Byte: number out of range"},
	    {"below the range", R"({"Small": -2147483649})", R"({})", "Small: number out of range"},
	    {"negative into unsigned", R"({"Count": -1})", R"({})", "Count: number out of range"},
	    {"negative double into unsigned", R"({"Count": -0.5})", R"({})", "Count: number out of range"},
	    {"double above the range", R"({"Small": 2147483648.0})", R"({})", "Small: number out of range"},
	    {"above 64 bits into signed", R"({"Whole": 9223372036854775808})", R"({})", "Whole: number out of range"},
	    {"above 64 bits into unsigned", R"({"Count": 18446744073709551616})", R"({})", "Count: number out of range"},
	    {"2^63 as a double into signed", R"({"Whole": 9.2233720368547758e18})", R"({})", "Whole: number out of range"},
	    {"booleans in an array of numbers", R"({"Inner": {"Level": 2}, "List": [true]})",
	     R"({"Inner": {"Level": 2}, "List": [1]})", ""},
	};
	VIEW_RECORD fresh;
	const Json defaults = StoreAsJson(fresh);
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		JSON_DOC doc;
		std::string parseError;
		ASSERT_TRUE(doc.Parse(std::string_view(c.json), &parseError)) << parseError;
		VIEW_RECORD r;
		std::string error;
		// Loading must report success exactly when no error is expected. After a failure the
		// record is still compared below, since the readable members must have been filled.
		EXPECT_EQ(LoadFromJson(r, doc.Root(), &error), *c.error == 0);
		EXPECT_EQ(error, c.error);
		Json expect = defaults;
		Json changed;
		ASSERT_TRUE(ParseJson(c.changed, changed));
		expect.merge_patch(changed);
		// Compared as text because the dump shows a number's kind: Ratio read from -4 must come
		// out as -4.0, which == on the trees would not tell from -4.
		EXPECT_EQ(DumpJson(StoreAsJson(r), -1), DumpJson(expect, -1));
	}
}

// Whatever the text, the parsed document holds what the tree parser builds, to the kind of
// each number, and refuses what it refuses with the same reason.
TEST(JsonView, ParsesAsTheTreeParserDoes)
{
	// The tree parser's answer is the expectation, so a new text needs no result beside it. The
	// depth limit is tried on both sides, at kMaxJsonDepth and one above; in the pair with "[1]"
	// inside, the array itself is the last level. 1E-400 underflows and is accepted, while 1e400
	// overflows and is refused. The last text has its 1000 brackets inside a string, where they
	// are no nesting.
	const std::string texts[] = {
	    // accepted
	    R"({"a": 1, "b": -1, "c": 1.0, "d": -0, "e": -0.0, "f": 1e2, "g": 1E-400, "h": true, "i": null})",
	    R"({"big": 18446744073709551615, "bigger": 18446744073709551616, "neg": -9223372036854775808,)"
	    R"( "below": -9223372036854775809, "long": 123456789012345678901234567890})",
	    R"({"k": 1, "k": {"x": 2}, "j": [], "k": [3]})",
	    R"([{"": ""}, "\u0000\t\n\/", "\ud834\udd1e", [[[]]], {}])",
	    "\xEF\xBB\xBF{\"bom\": 1}",
	    "{\"bad\": \"\xff\xfe\", \"\xc0\xaf\": \"\xed\xa0\x80\"}",
	    " \t\r\n42 ",
	    R"("just a text")",
	    Nested(kMaxJsonDepth, "[", "", "]"),
	    Nested(kMaxJsonDepth - 1, "{\"a\": ", "[1]", "}"),
	    Nested(kMaxJsonDepth, "[", "1", "]"),
	    Nested(kMaxJsonDepth, "{\"a\": ", "1", "}"),
	    // refused
	    "",
	    "   ",
	    "{",
	    R"({"a": })",
	    "[1, 2,]",
	    R"({"a": 1}})",
	    "nul",
	    "01",
	    "1.",
	    "1e400",
	    "-",
	    R"("\ud800")",
	    R"("\udc00x")",
	    R"("\x")",
	    "\"a\x01\"",
	    R"({"a": 1 /* note */})",
	    "{'a': 1}",
	    "[1] [2]",
	    Nested(kMaxJsonDepth + 1, "[", "", "]"),
	    Nested(kMaxJsonDepth + 1, "{\"a\": ", "1", "}"),
	    Nested(kMaxJsonDepth + 1, "[", "", ""),
	    "[\"" + std::string(1000, '[') + "\"",
	};
	for(const std::string& text : texts) {
		SCOPED_TRACE(text.substr(0, 80));
		Json tree;
		std::string treeError;
		bool treeOk = ParseJson(text, tree, &treeError);
		JSON_DOC doc;
		std::string viewError;
		bool viewOk = doc.Parse(std::string_view(text), &viewError);
		// Stops the test on disagreement, as the error and tree comparisons below assume that both
		// parsers took the same side.
		ASSERT_EQ(viewOk, treeOk);
		EXPECT_EQ(viewError, treeError);
		EXPECT_EQ(static_cast<bool>(doc.Root()), viewOk);
		if(viewOk) {
			EXPECT_TRUE(SameTree(doc.Root().ToJson(), tree)) << DumpJson(doc.Root().ToJson(), -1);
		}
	}
}

TEST(JsonView, StepsThroughArraysAndObjects)
{
	JSON_DOC doc;
	ASSERT_TRUE(doc.Parse(std::string_view(R"({"a": [10, {"x": null}, "s"], "b": {}, "a": 2, "c": {"d": 1.5}})")));
	JSON_VIEW root = doc.Root();
	// Size counts members as written, so the key given twice counts twice: four members, three
	// different keys.
	EXPECT_EQ(root.Size(), 4u);
	std::string keys;
	for(JSON_CURSOR c = root.Items(); !c.Done(); c.Next())
		keys += std::string(c.Key()) + ";";
	EXPECT_EQ(keys, "a;b;a;c;") << "members in their order, a key given twice twice";
	EXPECT_EQ(root.Find("a").Int(), 2) << "the last of a key given twice";
	EXPECT_EQ(root.Find("c").Find("d").Double(), 1.5);
	EXPECT_FALSE(root.Find("z"));
	EXPECT_FALSE(root.Find("b").Find("z"));
	// Find on an absent view gives another absent view, so a chain of lookups needs no check
	// between its steps.
	EXPECT_FALSE(root.Find("z").Find("d")) << "nothing below what is absent";
	EXPECT_EQ(root.Find("z").Kind(), JSON_KIND::kAbsent);
	EXPECT_EQ(root.Find("b").Size(), 0u);
	EXPECT_TRUE(root.Find("b").Items().Done());

	JSON_VIEW array;
	// Find("a") gives the later 2, so the array under the first "a" can only be reached by walking
	// the members.
	for(JSON_CURSOR c = root.Items(); !c.Done(); c.Next())
		if(c.Value().IsArray()) {
			array = c.Value();
			break;
		}
	ASSERT_EQ(array.Size(), 3u);
	std::vector<JSON_KIND> kinds;
	for(JSON_CURSOR c = array.Items(); !c.Done(); c.Next()) {
		kinds.push_back(c.Value().Kind());
		EXPECT_EQ(c.Key(), "");
	}
	EXPECT_EQ(kinds, (std::vector<JSON_KIND>{JSON_KIND::kInt, JSON_KIND::kObject, JSON_KIND::kString}));
	EXPECT_EQ(array.Find("x").Kind(), JSON_KIND::kAbsent);

	// Values of another kind read as nothing rather than as garbage.
	EXPECT_EQ(array.Int(), 0);
	EXPECT_EQ(root.Find("c").String(), "");
	// A view's Bool does not convert: 1.5 gives false, whereas a record's boolean takes 0.25 as
	// true in the table above.
	EXPECT_FALSE(root.Find("c").Find("d").Bool());
}

// A file read with room for the parser's spare bytes is parsed where it stands, and comes
// back unchanged; a document outside an object is no record.
TEST(JsonView, ParsesALoadedFileWhereItStands)
{
	TEMP_DIR dir;
	const std::string content = R"({"On": false, "Text": "from the file"})";
	WriteWholeFile(dir.File("cfg"), content);
	std::string text;
	ASSERT_TRUE(LoadFile(dir.File("cfg"), text, nullptr, JSON_DOC::kPadding));
	EXPECT_GE(text.capacity(), text.size() + JSON_DOC::kPadding);
	// Remembered before parsing, so that a reallocation of the string would show as a changed
	// address.
	const char* where = text.data();
	JSON_DOC doc;
	ASSERT_TRUE(doc.Parse(text));
	EXPECT_EQ(text.data(), where) << "no copy";
	EXPECT_EQ(text, content);
	VIEW_RECORD r;
	ASSERT_TRUE(LoadFromJson(r, doc.Root()));
	EXPECT_EQ(r.text, "from the file");

	// Each of these is valid JSON, so Parse succeeds and only the loading refuses. The error has
	// no path because the root itself is wrong; even null is refused here, though a null member is
	// merely skipped.
	for(const char* notObject : {"[1]", "3", "null", "\"s\""}) {
		SCOPED_TRACE(notObject);
		ASSERT_TRUE(doc.Parse(std::string_view(notObject)));
		std::string error;
		EXPECT_FALSE(LoadFromJson(r, doc.Root(), &error));
		EXPECT_EQ(error, "expected an object");
	}
	// The document still holds the "s" of the loop's last round, so an empty root shows that the
	// failure cleared it.
	EXPECT_FALSE(doc.Parse(std::string_view("{")));
	EXPECT_FALSE(doc.Root()) << "a failed parse leaves nothing of the one before";
}

} // namespace
