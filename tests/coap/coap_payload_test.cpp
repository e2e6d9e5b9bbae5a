// The payload scanners: link-format (RFC 6690), text, JSON and SenML (RFC 8428) in JSON
// and XML, the gateway's IPSO-keyed JSON, and inputs meant to break them.

#include "coap/coap_payload.h"

#include <random>

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "coap/number_text.h"
#include "tests/support/fake_clock.h"

namespace {

std::vector<COAP_RESOURCE> Parse(int format, std::string_view payload, const CLOCK& clock = SystemClock())
{
	COAP_MSG m;
	m.Format = format;
	m.Payload = payload;
	std::vector<COAP_RESOURCE> out(3); // parsing empties it first
	CoapParsePayload(m, out, clock);
	return out;
}

COAP_RESOURCE Res(std::function<void(COAP_RESOURCE&)> fill)
{
	COAP_RESOURCE r;
	fill(r);
	return r;
}

void ExpectResources(const std::vector<COAP_RESOURCE>& got, const std::vector<COAP_RESOURCE>& want)
{
	// The fatal check returns from this helper only, not from the calling test, but it keeps the
	// loop from indexing past the shorter vector.
	ASSERT_EQ(got.size(), want.size());
	for(size_t i = 0; i < got.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(got[i].Name, want[i].Name);
		EXPECT_EQ(got[i].Path, want[i].Path);
		EXPECT_EQ(got[i].Interface, want[i].Interface);
		EXPECT_EQ(got[i].Unit, want[i].Unit);
		EXPECT_EQ(got[i].Value, want[i].Value);
		EXPECT_EQ(got[i].ValueKind, want[i].ValueKind);
		EXPECT_EQ(got[i].ContentFormat, want[i].ContentFormat);
		EXPECT_EQ(got[i].ObjectId, want[i].ObjectId);
		EXPECT_EQ(got[i].ResourceId, want[i].ResourceId);
		EXPECT_EQ(got[i].Time, want[i].Time);
		EXPECT_EQ(got[i].Observable, want[i].Observable);
		EXPECT_EQ(got[i].Level, want[i].Level);
		EXPECT_EQ(got[i].Index, want[i].Index);
	}
}

TEST(Payload, TextAndUnknownFormats)
{
	auto r = Parse(kFmtText, "21.5");
	ASSERT_EQ(r.size(), 1u);
	EXPECT_EQ(r[0].Interface, "21.5");
	EXPECT_EQ(r[0].Value, "");
	EXPECT_EQ(Parse(kFmtText, std::string_view("ab\0cd", 5))[0].Interface, "ab");
	EXPECT_EQ(Parse(kFmtText, "").size(), 1u);
	// These formats give no record even when the payload would be good SenML JSON. The int{} casts
	// bring the list to one type.
	for(int f : {int{kFmtSensmlJson}, int{kFmtCbor}, int{kFmtOctetStream}, int{kFmtExi}, int{kFmtSensmlXml}, -2})
		EXPECT_TRUE(Parse(f, "[{\"n\":\"a\",\"v\":1}]").empty()) << f;
}

TEST(Payload, LinkFormat)
{
	EXPECT_TRUE(Parse(kFmtLinkFormat, "").empty());
	ExpectResources(Parse(kFmtLinkFormat, "</a>"), {Res([](auto& r) { r.Path = "/a"; })});
	// rt goes to Name and if to Interface. Both links are expected with the default ContentFormat,
	// so ct=0 reads the same as no ct at all.
	ExpectResources(Parse(kFmtLinkFormat, "</a>;rt=\"x\";if=\"y\";ct=0;obs,</b>"),
	                {Res([](auto& r) {
		                 r.Path = "/a";
		                 r.Name = "x";
		                 r.Interface = "y";
		                 r.Observable = true;
	                 }),
	                 Res([](auto& r) { r.Path = "/b"; })});
	EXPECT_EQ(Parse(kFmtLinkFormat, "</x%2Fy>")[0].Path, "/x/y");
	// A "%" without two hex digits after it stays as it is; "%zz" has wrong digits and "%4" has
	// too few.
	EXPECT_EQ(Parse(kFmtLinkFormat, "</x%zz>")[0].Path, "/x%zz");
	EXPECT_EQ(Parse(kFmtLinkFormat, "</x%4>")[0].Path, "/x%4");
	// A quoted value keeps its "," and ";".
	auto q = Parse(kFmtLinkFormat, "</s>;title=\"a,b;c\";rt=\"r\";ct=41");
	ASSERT_EQ(q.size(), 1u);
	EXPECT_EQ(q[0].Name, "r");
	EXPECT_EQ(q[0].ContentFormat, 41);
}

// What libcoap's coap-server (4.3) answers to GET /.well-known/core.
TEST(Payload, LinkFormatOfLibcoapServer)
{
	auto r =
	    Parse(kFmtLinkFormat,
	          "</>;title=\"General Info\";ct=0,</time>;if=\"clock\";rt=\"ticks\";title=\"Internal Clock\";ct=0;obs,"
	          "</async>;ct=0,</example_data>;title=\"Example Data\";ct=0;obs");
	ExpectResources(r, {Res([](auto& x) { x.Path = "/"; }), Res([](auto& x) {
		                    x.Path = "/time";
		                    x.Interface = "clock";
		                    x.Name = "ticks";
		                    x.Observable = true;
	                    }),
	                    Res([](auto& x) { x.Path = "/async"; }), Res([](auto& x) {
		                    x.Path = "/example_data";
		                    x.Observable = true;
	                    })});
}

// RFC 8428 section 5.1.1 to 5.1.3.
TEST(Payload, SenmlJsonExamplesOfRfc8428)
{
	// An object directly inside the list is at Level 1, since only braces count, and Index numbers
	// the list's objects from 1.
	ExpectResources(Parse(kFmtSenmlJson, R"([{"n":"urn:dev:ow:10e2073a01080063","u":"Cel","v":23.1}])"),
	                {Res([](auto& r) {
		                r.Name = "urn:dev:ow:10e2073a01080063";
		                r.Unit = "Cel";
		                r.Value = "23.1";
		                r.ValueKind = kValueNumber;
		                r.Level = 1;
		                r.Index = 1;
	                })});

	ExpectResources(Parse(kFmtSenmlJson, R"([
	     {"bn":"urn:dev:ow:10e2073a01080063:","n":"voltage","u":"V","v":120.1},
	     {"n":"current","u":"A","v":1.2}
	   ])"),
	                {Res([](auto& r) {
		                 // The "bn" of the first record stays in force for those after it, so the
		                 // second, which has only "current", gets the full name too.
		                 r.Name = "urn:dev:ow:10e2073a01080063:voltage";
		                 r.Unit = "V";
		                 r.Value = "120.1";
		                 r.ValueKind = kValueNumber;
		                 r.Level = 1;
		                 r.Index = 1;
	                 }),
	                 Res([](auto& r) {
		                 r.Name = "urn:dev:ow:10e2073a01080063:current";
		                 r.Unit = "A";
		                 r.Value = "1.2";
		                 r.ValueKind = kValueNumber;
		                 r.Level = 1;
		                 r.Index = 2;
	                 })});

	auto r = Parse(kFmtSenmlJson, R"([
	     {"bn":"urn:dev:ow:10e2073a0108006:","bt":1.276020076001e+09,
	      "bu":"A","bver":5,
	      "n":"voltage","u":"V","v":120.1},
	     {"n":"current","t":-5,"v":1.2},
	     {"n":"current","t":-4,"v":1.3},
	     {"n":"current","t":-3,"v":1.4},
	     {"n":"current","t":-2,"v":1.5},
	     {"n":"current","t":-1,"v":1.6},
	     {"n":"current","v":1.7}
	   ])");
	ASSERT_EQ(r.size(), 7u);
	// The base time 1276020076.001 loses its fraction. Records without "t" get it as it is, and -5
	// gives 1276020071.
	EXPECT_EQ(r[0].Time, 1276020076);
	// The record's own "u" wins over the base unit in the same object; the next record has none
	// and takes "A".
	EXPECT_EQ(r[0].Unit, "V");
	EXPECT_EQ(r[1].Time, 1276020071);
	EXPECT_EQ(r[1].Unit, "A");
	EXPECT_EQ(r[1].Name, "urn:dev:ow:10e2073a0108006:current");
	EXPECT_EQ(r[5].Time, 1276020075);
	EXPECT_EQ(r[6].Time, 1276020076);
	EXPECT_EQ(r[6].Value, "1.7");
	EXPECT_EQ(r[6].Index, 7);
}

TEST(Payload, SenmlKeys)
{
	// The fixed time makes {"t":-5} predictable: without "bt" it counts from the clock, giving
	// 1799999995.
	FAKE_CLOCK clock(1'800'000'000);
	struct ROW {
		const char* name;
		const char* json;
		const char* value;
		int kind;
		std::int64_t time;
		const char* nm;
	};
	// A base name that ends in "/" or ":" takes the name directly; otherwise a ":" goes between.
	// "bv" adds to "v" (100 + 5.5), "bt" adds to "t" (1000 + 5), and it holds for the next record
	// too (1000 - 10).
	const ROW rows[] = {
	    {"meter_reading_keeps_digits", R"([{"v":1234567}])", "1234567", kValueNumber, 0, ""},
	    {"shortest_round_trip", R"([{"bn":"dev/","n":"temp","v":21.123456789}])", "21.123456789", kValueNumber, 0,
	     "dev/temp"},
	    {"base_name_joined_by_colon", R"([{"bn":"dev","n":"temp","v":1}])", "1", kValueNumber, 0, "dev:temp"},
	    {"base_name_ending_in_colon", R"([{"bn":"dev:","n":"temp"}])", "", kValueNone, 0, "dev:temp"},
	    {"base_value_added", R"([{"bv":100,"v":5.5}])", "105.5", kValueNumber, 0, ""},
	    {"boolean", R"([{"vb":true}])", "true", kValueBool, 0, ""},
	    {"string", R"([{"vs":"open"}])", "open", kValueString, 0, ""},
	    {"relative_time_without_base", R"([{"t":-5}])", "", kValueNone, 1'800'000'000 - 5, ""},
	    {"base_time_plus_time", R"([{"bt":1000,"t":5}])", "", kValueNone, 1005, ""},
	    {"base_time_next_record", R"([{"bt":1000},{"t":-10}])", "", kValueNone, 990, ""},
	    {"ignored_keys", R"([{"vd":"aGk","bs":1,"title":"x","bver":5}])", "", kValueNone, 0, ""},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		auto r = Parse(kFmtSenmlJson, row.json, clock);
		ASSERT_FALSE(r.empty());
		EXPECT_EQ(r.back().Value, row.value);
		EXPECT_EQ(r.back().ValueKind, row.kind);
		EXPECT_EQ(r.back().Time, row.time);
		EXPECT_EQ(r.back().Name, row.nm);
	}
	// A bare array of numbers has no record.
	EXPECT_TRUE(Parse(kFmtSenmlJson, "[1,2,3]").empty());
	// The CBOR labels count only when asked for.
	COAP_RESOURCE e, base;
	// With the flag set, key "2" is the SenML label for a value. Without it the key is unknown, so
	// "8" is not stored and the "7" from the first call remains.
	CoapSetResourceKey(e, "2", "7", &base, true);
	EXPECT_EQ(e.Value, "7");
	CoapSetResourceKey(e, "2", "8", &base, false);
	EXPECT_EQ(e.Value, "7");
}

// The gateway's plain JSON: object and resource ids as keys.
TEST(Payload, GatewayJson)
{
	// "3311" is applied to the outer object before the inner one opens. The second id in the same
	// inner object finds ResourceId taken by 5850, so it starts a new record with the same Level
	// and Index.
	ExpectResources(Parse(kFmtJson, R"({"3311":[{"5850":1,"5851":254}]})"), {Res([](auto& r) {
		                                                                         r.ObjectId = 3311;
		                                                                         r.Level = 1;
	                                                                         }),
	                                                                         Res([](auto& r) {
		                                                                         r.ResourceId = 5850;
		                                                                         r.Value = "1";
		                                                                         r.ValueKind = kValueNumber;
		                                                                         r.Level = 2;
		                                                                         r.Index = 1;
	                                                                         }),
	                                                                         Res([](auto& r) {
		                                                                         r.ResourceId = 5851;
		                                                                         r.Value = "254";
		                                                                         r.ValueKind = kValueNumber;
		                                                                         r.Level = 2;
		                                                                         r.Index = 1;
	                                                                         })});

	// A lamp as a gateway reports it: the name, ids, two bulbs, then members after the list.
	auto r = Parse(kFmtJson, R"({"9001":"Desk","9003":65537,"5750":2,"3311":[{"5850":1,"5851":200,"9003":0},)"
	                         R"({"5850":0,"5518":1700000000}],"9019":1,"3300":{"5700":-3.5}})");
	// The outer object and the two bulbs give five records, and the object after the list gives
	// two more. "9003" inside the first bulb makes no record of its own.
	ASSERT_EQ(r.size(), 7u);
	EXPECT_EQ(r[0].ObjectId, 3311);
	EXPECT_EQ(r[1].ResourceId, 5850);
	EXPECT_EQ(r[1].Index, 1);
	EXPECT_EQ(r[3].ResourceId, 5850);
	EXPECT_EQ(r[3].Value, "0");
	EXPECT_EQ(r[3].Index, 2);
	// The time lands on the record of 5850, since that is the current one when "5518" is read; the
	// id then moves on to a record of its own.
	EXPECT_EQ(r[3].Time, 1700000000);
	EXPECT_EQ(r[4].ResourceId, 5518);
	// The object after the list splits the outer record and its member is inside it.
	EXPECT_EQ(r[5].ObjectId, 3300);
	EXPECT_EQ(r[5].Level, 1);
	EXPECT_EQ(r[6].ResourceId, 5700);
	EXPECT_EQ(r[6].Value, "-3.5");
	EXPECT_EQ(r[6].Level, 2);
	// Outside a list Index is 0: the record before is one level up, so there is no sibling to
	// count on from.
	EXPECT_EQ(r[6].Index, 0);
}

TEST(Payload, JsonEscapes)
{
	auto r = Parse(kFmtSenmlJson, R"([{"n":"a\"b,}","vs":"x\\y\u00e9\ud83d\ude00\n"}])");
	ASSERT_EQ(r.size(), 1u);
	EXPECT_EQ(r[0].Name, "a\"b,}");
	EXPECT_EQ(r[0].Value, "x\\y\xc3\xa9\xf0\x9f\x98\x80\n");
	// A lone surrogate becomes U+FFFD; a cut escape at the end does no harm.
	EXPECT_EQ(Parse(kFmtSenmlJson, R"([{"vs":"\ud800"}])")[0].Value, "\xef\xbf\xbd");
	EXPECT_EQ(Parse(kFmtSenmlJson, "[{\"vs\":\"\\").size(), 1u);
}

// SenML+XML, RFC 8428 section 7, with close tags and self-closing.
TEST(Payload, SenmlXml)
{
	const char* closed = R"(<sensml xmlns="urn:ietf:params:xml:ns:senml">
  <senml bn="urn:dev:ow:10e2073a0108006:" bt="1.276020076001e+09" bu="A" bver="5" n="voltage" u="V" v="120.1"></senml>
  <senml n="current" t="-5" v="1.2"></senml>
  <senml n="current" t="-4" v="1.3"></senml>
</sensml>)";
	const char* selfClosing = R"(<sensml xmlns="urn:ietf:params:xml:ns:senml">
  <senml bn="urn:dev:ow:10e2073a0108006:" bt="1.276020076001e+09" bu="A" bver="5" n="voltage" u="V" v="120.1"/>
  <senml n="current" t="-5" v="1.2"/>
  <senml n="current" t="-4" v="1.3"/>
</sensml>)";
	for(const char* xml : {closed, selfClosing}) {
		for(int format : {int{kFmtSenmlXml}, int{kFmtXml}}) {
			auto r = Parse(format, xml);
			ASSERT_EQ(r.size(), 3u);
			// Index counts the senml tags; a close tag must not add a record, or the numbers would
			// differ between the two spellings.
			for(int i = 0; i < 3; i++) {
				EXPECT_EQ(r[i].Level, 1);
				EXPECT_EQ(r[i].Index, i + 1);
			}
			EXPECT_EQ(r[0].Name, "urn:dev:ow:10e2073a0108006:voltage");
			EXPECT_EQ(r[0].Value, "120.1");
			EXPECT_EQ(r[0].Unit, "V");
			EXPECT_EQ(r[1].Unit, "A");
			EXPECT_EQ(r[1].Time, 1276020071);
			EXPECT_EQ(r[2].Value, "1.3");
		}
	}
	// The "/" of a self-closing tag is not part of the last value.
	EXPECT_EQ(Parse(kFmtSenmlXml, R"(<senml vs="abc"/>)")[0].Value, "abc");
	EXPECT_EQ(Parse(kFmtSenmlXml, R"(<senml vs=abc/>)")[0].Value, "abc");
	// Numeric attribute names are IPSO ids; the value is always taken.
	auto ipso = Parse(kFmtXml, R"(<senml 3303="1" 5700="21.5"/>)");
	ASSERT_EQ(ipso.size(), 1u);
	// One record holds both ids, since object and resource ids have separate fields. The value of
	// 5700 comes later and replaces the "1" of 3303.
	EXPECT_EQ(ipso[0].ObjectId, 3303);
	EXPECT_EQ(ipso[0].ResourceId, 5700);
	EXPECT_EQ(ipso[0].Value, "21.5");
	// Other tags and text between tags are not read; a tag without a blank is no record.
	EXPECT_TRUE(Parse(kFmtXml, R"(<?xml version="1.0"?><a n="x">text</a><senml/>)").empty());
}

TEST(Payload, HostileInputs)
{
	// Nesting this deep could overflow the stack of a scanner that recursed for each brace. Each
	// "{" gives one record, so 20000 are expected from JSON.
	const std::string deep = std::string(20000, '{') + std::string(20000, '}');
	const std::string deepList = std::string(20000, '[') + "{\"n\":1}";
	const char* junk[] = {"}}}}{{",
	                      "\"",
	                      "{\"n",
	                      "{\"v\":\"1",
	                      "<",
	                      "<senml ",
	                      "<senml n=\"",
	                      "</senml></senml>",
	                      "<\"senml\">",
	                      ",,,;;;<<>>",
	                      "%",
	                      "</%",
	                      "{\"3311\":{\"3311\":{\"3300\":1}}}"};
	for(int format : {0, 40, 41, 50, 110, 310}) {
		SCOPED_TRACE(format);
		for(const char* j : junk)
			(void)Parse(format, j);
		auto r = Parse(format, deep);
		if(format == kFmtJson || format == kFmtSenmlJson) {
			ASSERT_EQ(r.size(), 20000u);
			EXPECT_EQ(r.back().Level, 20000);
		}
		(void)Parse(format, deepList);
	}
}

// The scanner as a plain reading of its rules, searching back over the records: the
// scanner's constant-time bookkeeping must give the same records on any input.
std::vector<COAP_RESOURCE> ReferenceJson(std::string_view text, bool senml, const CLOCK& clock)
{
	std::vector<COAP_RESOURCE> out;
	// Filled by CoapSetResourceKey from the base keys and copied into each object opened later.
	COAP_RESOURCE base;
	bool quoted = false, inList = false, afterColon = false;
	int depth = 0;
	// The record that takes the next members, -1 before the first "{". It is an index and not a
	// pointer because push_back may move the records.
	long cur = -1;
	std::string key, value;
	auto applyId = [&](std::string_view k, std::string_view v) {
		if(cur < 0)
			return;
		std::int64_t n = ScanLeadingInt(k);
		// This comes before the split below, so the time goes to the record that was current when
		// the key was read.
		if(n == 5518)
			out[cur].Time = ScanWhole(v);
		bool object = IsIpsoObjectId(n);
		if(!object && !IsIpsoResourceId(n))
			return;
		// Zero means the field is free. A different id in a taken field starts a new record at the
		// same Level and Index: after 5850, 5851 splits off, while a second 5850 stays in the same
		// record.
		std::int32_t has = object ? out[cur].ObjectId : out[cur].ResourceId;
		if(has != 0 && has != n) {
			COAP_RESOURCE r;
			r.Level = out[cur].Level;
			r.Index = out[cur].Index;
			out.push_back(r);
			cur = static_cast<long>(out.size()) - 1;
		}
		(object ? out[cur].ObjectId : out[cur].ResourceId) = static_cast<std::int32_t>(n);
		if(!v.empty() && ((v[0] >= '0' && v[0] <= '9') || v[0] == '-')) {
			out[cur].Value = v;
			out[cur].ValueKind = kValueNumber;
		}
	};
	for(char c : text) {
		std::string& field = afterColon ? value : key;
		// Inside quotes, braces, commas and colons are text. Backslash escapes are not read here;
		// the pieces the comparison draws from contain none.
		if(quoted) {
			if(c == '"')
				quoted = false;
			else
				field.push_back(c);
			continue;
		}
		if(c == '"')
			quoted = true;
		else if(c == ':')
			afterColon = true;
		else if(c == '[')
			inList = true;
		else if(c == ']')
			inList = false;
		else if(c == ',' || c == '}') {
			if(cur >= 0 && !value.empty())
				CoapSetResourceKey(out[cur], key, value, &base, false, clock);
			applyId(key, value);
			key.clear();
			value.clear();
			afterColon = false;
			if(c == '}') {
				// Surplus closing braces leave depth at 0, so a following "{" opens level 1 again.
				depth = depth > 0 ? depth - 1 : 0;
				// Moves back to the nearest record at the new depth, leaving out the last one.
				// Levels start at 1, so at depth 0 nothing matches and cur stays where it is.
				for(long i = static_cast<long>(out.size()) - 2; i >= 0; i--)
					if(out[i].Level == depth) {
						cur = i;
						break;
					}
			}
		}
		else if(c == '{') {
			// In plain JSON the key before "{" belongs to the enclosing object, so it must be
			// applied before cur moves to the new record. For "3311":[{ this sets ObjectId on the
			// outer record.
			if(!senml)
				applyId(key, value);
			depth++;
			COAP_RESOURCE r;
			r.Level = depth;
			// Looks for an earlier object at this depth and stops at a shallower one. If that
			// sibling has Index 1, this one gets 2; if it has 0, the list check below decides.
			for(long i = static_cast<long>(out.size()) - 1; i >= 0 && out[i].Level >= depth; i--)
				if(out[i].Level == depth) {
					if(out[i].Index != 0) {
						r.Index = out[i].Index + 1;
						inList = false;
					}
					break;
				}
			// The first object of a list gets 1. Clearing inList keeps an object nested in it from
			// starting a count of its own.
			if(r.Index == 0 && inList) {
				r.Index = 1;
				inList = false;
			}
			r.Name = base.Name;
			r.Time = base.Time;
			r.Unit = base.Unit;
			r.Value = base.Value;
			r.ValueKind = base.ValueKind;
			out.push_back(r);
			cur = static_cast<long>(out.size()) - 1;
			key.clear();
			value.clear();
			afterColon = false;
		}
		else if(static_cast<unsigned char>(c) > 0x20)
			field.push_back(c);
	}
	return out;
}

TEST(Payload, JsonScannerMatchesPlainReadingOfItsRules)
{
	FAKE_CLOCK clock;
	// Joined at random these give mostly broken text, so stray braces, missing colons and repeated
	// ids are covered along with the base keys.
	const char* pieces[] = {"{",        "}",      "[",        "]",        ",",        ":",         "\"n\"",
	                        "\"v\"",    "\"bn\"", "\"3311\"", "\"5850\"", "\"5851\"", "\"15001\"", "\"3300\"",
	                        "\"5518\"", "1",      "-2",       "\"x\"",    " ",        "\"bt\"",    "9"};
	// The fixed seed gives the same 3000 texts on each run, and the trace prints the one that
	// differs.
	std::mt19937 rng(7);
	for(int round = 0; round < 3000; round++) {
		std::string text;
		int n = 1 + static_cast<int>(rng() % 60);
		for(int i = 0; i < n; i++)
			text += pieces[rng() % std::size(pieces)];
		for(bool senml : {false, true}) {
			SCOPED_TRACE(text);
			COAP_MSG m;
			m.Payload = text;
			std::vector<COAP_RESOURCE> got;
			CoapParseJson(m, got, senml, clock);
			auto want = ReferenceJson(text, senml, clock);
			ASSERT_EQ(got, want);
		}
	}
}

TEST(Payload, ReplaceIpsoIds)
{
	struct ROW {
		const char* in;
		bool keepIn;
		bool keepOut;
		const char* out;
	};
	// A number is replaced when its whole run of digits is a known id, so 33030 does not match
	// 3303, and the long run does not wrap round to an id. A "_" before the digits keeps them.
	// keepIn spares ids inside quotes, keepOut those outside.
	const ROW rows[] = {
	    {"/3303/0/5700", false, false, "/temperature sensor/0/sensor value"},
	    {"/a_3303", false, false, "/a_3303"},
	    {"/15001/65550", false, false, "/periferal/65550"},
	    {"{\"3311\":[{\"5850\":1}]}", false, false, "{\"light\":[{\"on off\":1}]}"},
	    {"{\"3311\":3311}", true, false, "{\"3311\":light}"},
	    {"{\"3311\":3311}", false, true, "{\"light\":3311}"},
	    {"33030", false, false, "33030"},
	    {"99999999999999999999999/3303", false, false, "99999999999999999999999/temperature sensor"},
	    {"_1_2/9001", false, false, "_1_2/name"},
	};
	for(const ROW& r : rows)
		EXPECT_EQ(ReplaceIpsoIds(r.in, r.keepIn, r.keepOut), r.out) << r.in;
	EXPECT_STREQ(IpsoName(9063), "authenication path");
	// An unknown id gives a null pointer, not an empty name.
	EXPECT_EQ(IpsoName(3304), nullptr);
	EXPECT_STREQ(IpsoNameOfText("5850/x"), "on off");
}

} // namespace
