#include "base/json_text.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json_io.h"
#include "base/json_tree.h"

namespace {

struct PAIR {
	double sum = 0;
	std::uint32_t cnt = 0;
	void Jsonize(JsonIO& io) { io("Sum", sum)("Cnt", cnt); }
};

// Every kind of member, and the ways a record may give its form: as text, a nested record,
// arrays of records on one line each, a Json value, and members built as a tree.
struct RECORD {
	bool flag = false;
	double number = 0;
	std::int64_t whole = 0;
	std::uint64_t count = 0;
	std::string text;
	std::vector<PAIR> pairs;
	std::vector<std::string> words;
	Json free;
	std::optional<int> maybe; // written as null when empty, through the tree
	int last = 0;

	void Jsonize(JsonIO& io)
	{
		io("Flag", flag)("Number", number)("Whole", whole)("Count", count)("Text", text);
		if(io.IsStoring()) {
			JsonIO avs = io.Member("Pairs");
			avs.StartArray();
			for(PAIR& p : pairs) {
				JsonIO e = avs.Element();
				e.OneLine();
				JsonizeValue(e, p);
				e.End();
			}
			avs.End();
		}
		else
			io("Pairs", pairs);
		io("Words", words)("Free", free);
		if(io.IsStoring() && !maybe)
			io.Out()["Maybe"] = nullptr;
		else {
			int v = maybe.value_or(0);
			io("Maybe", v);
			if(io.IsLoading() && io.Find("Maybe"))
				maybe = v;
		}
		io("Last", last);
	}
};

bool SameBits(double a, double b)
{
	return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The text writer against the tree writer: the same document, and read back the same
// record (to the bit; values JSON cannot hold come back as null, keeping the default).
TEST(JsonText, WritesWhatTheTreeWriterWritesAndReadsBackTheSameRecord)
{
	constexpr double kInf = std::numeric_limits<double>::infinity();
	struct CASE {
		const char* name;
		RECORD r;
		bool lossless; // false: a value JSON cannot hold (not finite)
	};
	auto with = [](auto set) {
		RECORD r;
		set(r);
		return r;
	};
	const CASE cases[] = {
	    {"defaults", {}, true},
	    {"zero and minus zero", with([](RECORD& r) {
		     r.number = -0.0, r.pairs = {{0.0, 0}, {-0.0, 1}};
	     }),
	     true},
	    {"smallest and largest", with([](RECORD& r) {
		     r.number = 1e-308;
		     r.pairs = {{std::numeric_limits<double>::denorm_min(), 1},
		                {std::numeric_limits<double>::max(), std::numeric_limits<std::uint32_t>::max()},
		                {-std::numeric_limits<double>::max(), 0},
		                {1e308, 2}};
		     r.whole = std::numeric_limits<std::int64_t>::min();
		     r.count = std::numeric_limits<std::uint64_t>::max();
	     }),
	     true},
	    {"fractions and whole doubles", with([](RECORD& r) {
		     r.number = 0.1;
		     r.pairs = {{1.0 / 3, 3}, {1e15, 1}, {1e16, 1}, {123456789012345678.0, 1}, {2.5e-5, 1}, {-7.0, 1}};
		     r.whole = std::numeric_limits<std::int64_t>::max();
	     }),
	     true},
	    {"not finite", with([](RECORD& r) {
		     r.number = std::nan(""), r.pairs = {{kInf, 1}, {-kInf, 2}};
	     }),
	     false},
	    {"texts", with([](RECORD& r) {
		     using namespace std::string_literals;
		     r.text =
		         "quote \" back \\ slash / tab \t nl \n cr \r bs \b ff \f nul \0 \x01\x1f\x7f \u00dcn\u00efc\u00f6d\u00e9 \u20ac"s;
		     r.words = {"", "a", "\U0001F600"};
	     }),
	     true},
	    {"broken UTF-8", with([](RECORD& r) {
		     r.words = {"\xff\xfe broken \xc3", "ok \xe2\x82"};
	     }),
	     false},
	    {"free values", with([](RECORD& r) {
		     r.free = Json::parse(R"({"a": [1, -2, 3.5, true, null, {"b": {}}, []], "c": "d", "e": {}})");
		     r.maybe = 7;
		     r.last = -1;
	     }),
	     true},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		RECORD r = c.r;
		const std::string text = StoreAsText(r);
		Json parsed, tree = StoreAsJson(r);
		std::string error;
		ASSERT_TRUE(ParseJson(text, parsed, &error)) << error << "\n" << text;
		EXPECT_EQ(DumpJson(parsed), DumpJson(tree)) << text;
		// The keys in the order the record declares them.
		std::vector<std::string> keys;
		for(auto it = parsed.begin(); it != parsed.end(); ++it)
			keys.push_back(it.key());
		EXPECT_EQ(keys, (std::vector<std::string>{"Flag", "Number", "Whole", "Count", "Text", "Pairs", "Words", "Free",
		                                          "Maybe", "Last"}));

		RECORD back;
		ASSERT_TRUE(LoadFromJson(back, parsed, &error)) << error;
		if(!c.lossless)
			continue;
		EXPECT_EQ(StoreAsText(back), text) << "written again: the same text";
		EXPECT_TRUE(SameBits(back.number, r.number));
		EXPECT_EQ(back.whole, r.whole);
		EXPECT_EQ(back.count, r.count);
		EXPECT_EQ(back.text, r.text);
		EXPECT_EQ(back.words, r.words);
		EXPECT_EQ(back.free, r.free);
		EXPECT_EQ(back.maybe, r.maybe);
		EXPECT_EQ(back.last, r.last);
		ASSERT_EQ(back.pairs.size(), r.pairs.size());
		for(size_t i = 0; i < r.pairs.size(); i++) {
			EXPECT_TRUE(SameBits(back.pairs[i].sum, r.pairs[i].sum)) << i << ": " << back.pairs[i].sum;
			EXPECT_EQ(back.pairs[i].cnt, r.pairs[i].cnt);
		}
	}
}

// Pretty-printed: one member or element per line, a tab per level, the elements that ask
// for it on one line, empty objects and arrays closed at once, not-finite numbers as null.
TEST(JsonText, Layout)
{
	RECORD r;
	r.number = 2;
	r.text = "x";
	r.pairs = {{1.5, 2}, {std::nan(""), 0}};
	r.free = Json::parse(R"({"k": [1, {}], "e": []})");
	EXPECT_EQ(StoreAsText(r), "{\n"
	                          "\t\"Flag\": false,\n"
	                          "\t\"Number\": 2.0,\n"
	                          "\t\"Whole\": 0,\n"
	                          "\t\"Count\": 0,\n"
	                          "\t\"Text\": \"x\",\n"
	                          "\t\"Pairs\": [\n"
	                          "\t\t{\"Sum\": 1.5, \"Cnt\": 2},\n"
	                          "\t\t{\"Sum\": null, \"Cnt\": 0}\n"
	                          "\t],\n"
	                          "\t\"Words\": [],\n"
	                          "\t\"Free\": {\n"
	                          "\t\t\"k\": [\n"
	                          "\t\t\t1,\n"
	                          "\t\t\t{}\n"
	                          "\t\t],\n"
	                          "\t\t\"e\": []\n"
	                          "\t},\n"
	                          "\t\"Maybe\": null,\n"
	                          "\t\"Last\": 0\n"
	                          "}");
}

// Keys as the text writer writes them, the plain ones by a shorter way: the same as the
// tree's writer whatever they hold.
TEST(JsonText, KeysAsTheTreeWritesThem)
{
	struct ODD_KEYS {
		int a = 1, b = 2, c = 3, d = 4, e = 5;
		std::string f = "x";
		void Jsonize(JsonIO& io)
		{
			io("plain", a)("quote \" and back \\ slash", b)("tab\tand\x01", c);
			io("Gr\u00f6\u00dfe", d)("broken \xff", e)("", f);
		}
	};
	ODD_KEYS r;
	const std::string text = StoreAsText(r);
	Json parsed;
	ASSERT_TRUE(ParseJson(text, parsed)) << text;
	EXPECT_EQ(DumpJson(parsed), DumpJson(StoreAsJson(r)));
	EXPECT_NE(text.find("\t\"quote \\\" and back \\\\ slash\": 2,\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\t\"tab\\tand\\u0001\": 3,\n"), std::string::npos) << text;
}

// Handed on in pieces (as the configuration file is written), the text is the same as
// gathered whole; every piece but the last holds at least the piece size, and once the
// taker fails nothing more is handed on.
TEST(JsonText, HandedOnInPieces)
{
	RECORD r;
	r.text = "some text";
	for(int i = 0; i < 200; i++)
		r.pairs.push_back({i * 0.25, static_cast<std::uint32_t>(i)});
	r.words.assign(100, "word");
	const std::string whole = StoreAsText(r);
	for(size_t piece : {size_t{1}, size_t{64}, size_t{1000}, whole.size() * 2}) {
		SCOPED_TRACE(piece);
		std::vector<std::string> pieces;
		JSON_TEXT text(
		    [&](std::string_view p) {
			    pieces.emplace_back(p);
			    return true;
		    },
		    piece);
		JsonIO io = JsonIO::TextWriter(text);
		r.Jsonize(io);
		io.End();
		ASSERT_TRUE(text.Flush());
		std::string joined;
		for(size_t i = 0; i < pieces.size(); i++) {
			if(i + 1 < pieces.size()) {
				EXPECT_GE(pieces[i].size(), piece) << i;
			}
			joined += pieces[i];
		}
		EXPECT_EQ(joined, whole);
		EXPECT_EQ(pieces.size() > 1, piece < whole.size() / 2);
		EXPECT_TRUE(text.View().empty());
	}

	int calls = 0;
	JSON_TEXT failing(
	    [&](std::string_view) {
		    calls++;
		    return calls < 2;
	    },
	    64);
	JsonIO io = JsonIO::TextWriter(failing);
	r.Jsonize(io);
	io.End();
	EXPECT_FALSE(failing.Flush());
	EXPECT_EQ(calls, 2) << "nothing more after the failure";
}

} // namespace
