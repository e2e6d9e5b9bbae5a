// The rolling statistics: which slot a time lands in, what a roll clears, and their
// stored form.

#include "base/json_tree.h"
#include "devices/averages.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

LOCAL_TIME At(int y, int mo, int d, int h, int mi, int s)
{
	return CivilTime(CivilSeconds(LOCAL_TIME{y, mo, d, h, mi, s, 0}));
}

LOCAL_TIME Plus(const LOCAL_TIME& t, std::int64_t seconds)
{
	return CivilTime(CivilSeconds(t) + seconds);
}

// Slot counts of every slot of a period, for comparing whole rings.
std::vector<std::uint32_t> Counts(const AVERAGES& a, int period)
{
	std::vector<std::uint32_t> v;
	for(int s = 0; s < AvPeriodSlots(period); s++)
		v.push_back(a.Slot(period, s).Cnt);
	return v;
}

int Total(const AVERAGES& a, int period)
{
	int n = 0;
	for(auto c : Counts(a, period))
		n += static_cast<int>(c);
	return n;
}

TEST(Averages, CivilCalendar)
{
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	EXPECT_EQ(t.weekday, 1); // a Monday
	EXPECT_EQ(CivilSeconds(At(1970, 1, 1, 0, 0, 0)), 0);
	EXPECT_EQ(CivilSeconds(At(2000, 3, 1, 0, 0, 0)), 951868800); // date -u -d 2000-03-01 +%s
	LOCAL_TIME leap = CivilTime(CivilSeconds(At(2024, 2, 28, 23, 59, 59)) + 1);
	EXPECT_EQ(leap.month, 2);
	EXPECT_EQ(leap.day, 29);
	EXPECT_EQ(CivilTime(-1).year, 1969);
}

TEST(Averages, SlotsOfATime)
{
	AVERAGES a;
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30); // Monday
	a.AddSample(2, t);
	a.AddSample(4, t);
	const int expected[kAvPeriods] = {30, 15, 10, 0, 8, 2, 6};
	for(int p = 0; p < kAvPeriods; p++) {
		SCOPED_TRACE(p);
		EXPECT_EQ(a.GetIndex(p), expected[p]);
		EXPECT_EQ(a.Slot(p, expected[p]).Sum, 6);
		EXPECT_EQ(a.Slot(p, expected[p]).Cnt, 2u);
		EXPECT_EQ(Total(a, p), 2);
	}
	// Sunday is the last weekday slot.
	AVERAGES b;
	b.AddSample(1, At(2026, 3, 15, 0, 0, 0));
	EXPECT_EQ(b.GetIndex(3), 6);
	EXPECT_EQ(AvPeriodSlots(7), 0);
	EXPECT_STREQ(AvPeriodUnit(4), "Days");
	EXPECT_STREQ(AvPeriodUnit(-1), "");
}

TEST(Averages, RollClearsTheSlotsPassed)
{
	AVERAGES a;
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 0);
	for(int s = 0; s < 60; s++)
		a.AddSample(1, Plus(t, s)); // every second of one minute
	a.Roll(Plus(t, 62));            // from second 59 to second 2 of the next minute
	auto counts = Counts(a, 0);
	for(int s = 0; s < 60; s++)
		EXPECT_EQ(counts[s], (s <= 2) ? 0u : 1u) << s;

	AVERAGES b;
	b.AddSample(1, At(2026, 3, 9, 10, 15, 57));
	b.AddSample(1, At(2026, 3, 9, 10, 15, 58));
	b.Roll(At(2026, 3, 9, 10, 16, 2));
	counts = Counts(b, 0);
	EXPECT_EQ(counts[57], 1u);
	EXPECT_EQ(counts[58], 1u);
	EXPECT_EQ(b.GetIndex(0), 2);
}

TEST(Averages, PausesClearStaleSlots)
{
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	struct ROW {
		const char* name;
		std::int64_t pause;
		int emptied[kAvPeriods];
	};
	// 1: the period was cleared completely; 0: the old value is still counted.
	const ROW rows[] = {
	    {"one_second", 1, {0, 0, 0, 0, 0, 0, 0}},
	    {"one_minute_exactly", 60, {1, 0, 0, 0, 0, 0, 0}},
	    {"one_hour", 3600, {1, 1, 0, 0, 0, 0, 0}},
	    {"one_day_same_second", 86400, {1, 1, 1, 0, 0, 0, 0}},
	    {"one_week", 7 * 86400, {1, 1, 1, 1, 0, 0, 0}},
	    {"forty_days", 40 * 86400, {1, 1, 1, 1, 1, 0, 0}},
	    {"one_year_later", 365 * 86400, {1, 1, 1, 1, 1, 1, 0}},
	    {"eleven_years", 4018LL * 86400, {1, 1, 1, 1, 1, 1, 1}},
	};
	for(const ROW& r : rows) {
		SCOPED_TRACE(r.name);
		AVERAGES a;
		a.AddSample(5, t);
		a.Roll(Plus(t, r.pause));
		for(int p = 0; p < kAvPeriods; p++)
			EXPECT_EQ(Total(a, p), r.emptied[p] ? 0 : 1) << "period " << p;
	}
}

TEST(Averages, StaleSlotsAlsoClearedAfterReload)
{
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	AVERAGES a;
	a.AddSample(5, t);
	Json j = StoreAsJson(a);
	AVERAGES b;
	ASSERT_TRUE(LoadFromJson(b, j));
	EXPECT_EQ(b, a);
	b.Roll(Plus(t, 86400)); // restarted at the same second a day later
	EXPECT_EQ(Total(b, 0), 0);
	EXPECT_EQ(Total(b, 1), 0);
	EXPECT_EQ(Total(b, 2), 0);
	EXPECT_EQ(Total(b, 3), 1);
}

TEST(Averages, MonthRingAcrossShortMonths)
{
	// Data of 30 January and 1 February; on 1 March neither lies in the last month.
	AVERAGES a;
	a.AddSample(1, At(2027, 1, 30, 12, 0, 0));
	a.AddSample(1, At(2027, 2, 1, 12, 0, 0));
	a.Roll(At(2027, 3, 1, 12, 0, 0));
	EXPECT_EQ(Total(a, 4), 0);

	// 31 January is still within the last month on 15 February.
	AVERAGES b;
	b.AddSample(1, At(2027, 1, 31, 12, 0, 0));
	b.AddSample(1, At(2027, 2, 10, 12, 0, 0));
	b.Roll(At(2027, 2, 15, 12, 0, 0));
	EXPECT_EQ(b.Slot(4, 30).Cnt, 1u);
	EXPECT_EQ(b.Slot(4, 9).Cnt, 1u);
}

TEST(Averages, SampleWithItsOwnTime)
{
	LOCAL_TIME now = At(2026, 3, 9, 10, 30, 0);
	AVERAGES a;
	a.AddSample(1, Plus(now, -150));     // 2.5 minutes ago, at its time then
	a.AddSample(7, now, Plus(now, -90)); // a record stamped 90 s ago
	// The minute period first rolled to the present (the old value left it), and the
	// stamped value is older than the minute the period covers.
	EXPECT_EQ(Total(a, 0), 0);
	EXPECT_EQ(a.GetIndex(0), 0);
	EXPECT_EQ(a.Slot(1, 28).Sum, 7); // 10:28:30
	EXPECT_EQ(a.Slot(1, 27).Sum, 1); // 10:27:30
	EXPECT_EQ(a.Slot(2, 10).Sum, 8);
	// A time in the future or of last year counts only where its slot is in the window.
	AVERAGES b;
	b.AddSample(3, now, At(2025, 3, 9, 10, 30, 0));
	EXPECT_EQ(Total(b, 5), 0);
	EXPECT_EQ(Total(b, 6), 1);
	b.AddSample(3, now, Plus(now, 5));
	EXPECT_EQ(Total(b, 0), 0);
	// The month window reaches back into the days after today's of the last month.
	AVERAGES c;
	c.AddSample(2, now, At(2026, 2, 20, 0, 0, 0));
	c.AddSample(2, now, At(2026, 2, 5, 0, 0, 0));
	EXPECT_EQ(c.Slot(4, 19).Cnt, 1u);
	EXPECT_EQ(Total(c, 4), 1);
}

TEST(Averages, NonFiniteValuesIgnored)
{
	AVERAGES a;
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	a.AddSample(1, t);
	a.AddSample(std::nan(""), t);
	a.AddSample(INFINITY, t);
	a.AddSample(-INFINITY, t, t);
	for(int p = 0; p < kAvPeriods; p++)
		EXPECT_EQ(Total(a, p), 1);
	EXPECT_EQ(a.Slot(0, 30).Sum, 1);
	Json j = StoreAsJson(a);
	EXPECT_TRUE(j["Minute"]["Avs"][30]["Sum"].is_number());
}

TEST(Averages, Series)
{
	AVERAGES a;
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 50);
	a.AddSample(4, t);
	a.AddSample(8, t);
	a.AddSample(3, Plus(t, 15)); // second 5 of the next minute
	a.Roll(Plus(t, 20));         // second 10
	EXPECT_EQ(a.GetSeries(0, Plus(t, 20)), (std::vector<CHART_POINT>{{-10, 6}, {5, 3}}));
	EXPECT_TRUE(a.GetSeries(7, t).empty());

	double hi = -1, lo = -1;
	EXPECT_TRUE(a.GetRange(0, hi, lo));
	EXPECT_EQ(hi, 6);
	EXPECT_EQ(lo, 3);
	AVERAGES empty;
	hi = lo = 99;
	EXPECT_FALSE(empty.GetRange(0, hi, lo));
	EXPECT_EQ(hi, 99);
}

// Month series with stored slots for the 28th to the 31st and the index at `day` - 1.
std::vector<double> MonthSeriesX(int year, int month, int day)
{
	Json avs = Json::array();
	for(int s = 0; s < 31; s++)
		avs.push_back({{"Sum", s >= 27 ? 1.0 : 0.0}, {"Cnt", s >= 27 ? 1u : 0u}});
	Json j = {{"Month", {{"Index", day - 1}, {"Avs", avs}}}};
	AVERAGES a;
	std::string error;
	EXPECT_TRUE(LoadFromJson(a, j, &error)) << error << " " << j.dump();
	std::vector<double> xs;
	for(const CHART_POINT& p : a.GetSeries(4, At(year, month, day, 12, 0, 0)))
		xs.push_back(p.X);
	return xs;
}

TEST(Averages, MonthSeriesLeavesOutDaysTheLastMonthLacked)
{
	EXPECT_EQ(MonthSeriesX(2027, 3, 6), (std::vector<double>{-4}));             // February 2027: 28 days
	EXPECT_EQ(MonthSeriesX(2028, 3, 6), (std::vector<double>{-4, -3}));         // leap year: the 29th stays
	EXPECT_EQ(MonthSeriesX(2027, 3, 30), (std::vector<double>{27, 28, 29}));    // only the 31st goes
	EXPECT_EQ(MonthSeriesX(2027, 7, 6), (std::vector<double>{-4, -3, -2}));     // June: 30 days
	EXPECT_EQ(MonthSeriesX(2027, 6, 6), (std::vector<double>{-4, -3, -2, -1})); // May: 31 days
}

TEST(Averages, StoredForm)
{
	AVERAGES a;
	a.AddSample(2.5, At(2026, 3, 9, 10, 15, 30));
	Json j = StoreAsJson(a);
	const char* keys[] = {"Minute", "Hour", "Day", "Week", "Month", "Year", "Decade"};
	int k = 0;
	for(auto it = j.begin(); it != j.end() && k < kAvPeriods; ++it, ++k) {
		EXPECT_EQ(it.key(), keys[k]);
		EXPECT_EQ((*it)["Avs"].size(), static_cast<size_t>(AvPeriodSlots(k)));
		EXPECT_TRUE((*it).contains("Index"));
	}
	EXPECT_EQ(j["Minute"]["Avs"][30], Json::parse(R"({"Sum":2.5,"Cnt":1})"));

	// A shorter "Avs" fills the first slots and leaves the others as they were.
	AVERAGES b = a;
	Json shorter = Json::parse(R"({"Minute":{"Index":3,"Avs":[{"Sum":9,"Cnt":3}]}})");
	ASSERT_TRUE(LoadFromJson(b, shorter));
	EXPECT_EQ(b.Slot(0, 0).Cnt, 3u);
	EXPECT_EQ(b.Slot(0, 30).Cnt, 1u);
	EXPECT_EQ(b.GetIndex(0), 3);

	// An index out of range, from an older file without a roll time, is brought back by
	// the next roll.
	AVERAGES c;
	ASSERT_TRUE(LoadFromJson(c, Json::parse(R"({"Minute":{"Index":99,"Avs":[]}})")));
	c.Roll(At(2026, 3, 9, 10, 15, 7));
	EXPECT_EQ(c.GetIndex(0), 7);
	EXPECT_TRUE(c.GetSeries(0, At(2026, 3, 9, 10, 15, 7)).empty());
}

// The stored slots read in one pass where they have their usual form: each "Avs" reads
// as the slots read one by one into fresh ones would, slots beyond the array keeping what
// they held, with every rule of the reading (null, keys given twice, conversions, ranges, wrong values).
TEST(Averages, SlotsReadAsEachSlotOnItsOwn)
{
	struct ONE_BY_ONE {
		std::vector<AV_SLOT> avs;
		void Jsonize(JsonIO& io) { io("Avs", avs); }
	};
	struct MINUTE {
		ONE_BY_ONE minute;
		void Jsonize(JsonIO& io) { io("Minute", minute); }
	};
	std::string longer = "[";
	for(int s = 0; s < 60; s++)
		longer += "{\"Sum\": " + std::to_string(s) + ".5, \"Cnt\": 1}, ";
	const std::string cases[] = {
	    R"([{"Sum": 1.5, "Cnt": 2}, {"Cnt": 3, "Sum": -1}, {"Sum": 4, "Cnt": 1, "Note": [1]}, {}, {"Sum": 2}])",
	    R"([{"Sum": null, "Cnt": 5}, {"Sum": 1, "Sum": 2, "Cnt": 1, "Cnt": null}, {"Cnt": 2.7}, {"Cnt": true}])",
	    R"([{"Sum": 18446744073709551615, "Cnt": 4294967295}, {"Sum": 1e308, "Cnt": 0}])",
	    R"([{"Sum": 1, "Cnt": 1}, {"Sum": 7, "Cnt": -1}, {"Sum": 8, "Cnt": 8}])",
	    R"([{"Sum": "x", "Cnt": 2}])",
	    R"([{"Cnt": 4294967296}])",
	    R"([{"Sum": 1, "Cnt": 1}, 5])",
	    R"([{"Cnt": 1, "Cnt": -3}])",
	    R"({"Sum": 1})",
	    R"(null)",
	    R"([])",
	    longer + R"({"Sum": 1, "Cnt": 2}])",
	    longer + R"({"Sum": 1, "Cnt": "many"}])",
	};
	AV_SLOT before[60];
	for(int s = 0; s < 60; s++)
		before[s] = {s * 0.25, static_cast<std::uint32_t>(s)};
	for(const std::string& avs : cases) {
		SCOPED_TRACE(avs.substr(0, 100));
		JSON_DOC doc;
		ASSERT_TRUE(doc.Parse(R"({"Minute": {"Index": 1, "Avs": )" + avs + "}}"));

		// The slots an array covers are read from fresh ones.
		MINUTE expect;
		std::string expectError;
		bool expectRead = LoadFromJson(expect, doc.Root(), &expectError);
		expect.minute.avs.resize(60, AV_SLOT{});
		const JSON_VIEW array = doc.Root().Find("Minute").Find("Avs");
		const int covered = array.IsArray() ? static_cast<int>(array.Size()) : 0;

		AVERAGES b;
		Json set = {{"Minute", {{"Index", 0}, {"Avs", Json::array()}}}};
		for(const AV_SLOT& slot : before)
			set["Minute"]["Avs"].push_back({{"Sum", slot.Sum}, {"Cnt", slot.Cnt}});
		ASSERT_TRUE(LoadFromJson(b, set));
		std::string error;
		EXPECT_EQ(LoadFromJson(b, doc.Root(), &error), expectRead);
		EXPECT_EQ(error, expectError);
		for(int s = 0; s < 60; s++) {
			// Slots beyond a shorter array keep what they held.
			AV_SLOT want = s < covered ? expect.minute.avs[s] : before[s];
			EXPECT_EQ(b.Slot(0, s), want) << s;
		}
	}
}

// The stored form written as text (the configuration file's writer) holds what the tree
// holds and reads back to the same slots, to the bit, with the slots of a period on one line.
TEST(Averages, TextFormReadsBackTheSameSlots)
{
	const double kExtremes[] = {
	    0.0, -0.0,    1e-308,    1e308, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max(),
	    0.1, 1.0 / 3, -12345.678};
	const std::uint32_t kCounts[] = {0, 1, std::numeric_limits<std::uint32_t>::max()};
	struct CASE {
		const char* name;
		Json in;
	};
	std::vector<CASE> cases = {{"fresh", Json::object()}};
	Json full = Json::object();
	const char* keys[] = {"Minute", "Hour", "Day", "Week", "Month", "Year", "Decade"};
	for(int k = 0; k < kAvPeriods; k++) {
		Json avs = Json::array();
		for(int s = 0; s < AvPeriodSlots(k); s++)
			avs.push_back({{"Sum", kExtremes[(s + k) % std::size(kExtremes)]}, {"Cnt", kCounts[(s + k) % 3]}});
		full[keys[k]] = {{"Index", AvPeriodSlots(k) - 1}, {"Avs", avs}};
	}
	full["Rolled"] = CivilSeconds(At(2026, 12, 17, 14, 30, 15));
	cases.push_back({"every slot set", full});
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		AVERAGES a;
		ASSERT_TRUE(LoadFromJson(a, c.in));
		const std::string text = StoreAsText(a);
		Json parsed;
		ASSERT_TRUE(ParseJson(text, parsed));
		EXPECT_EQ(DumpJson(parsed), DumpJson(StoreAsJson(a)));
		AVERAGES b;
		ASSERT_TRUE(LoadFromJson(b, parsed));
		EXPECT_EQ(b, a);
		for(int k = 0; k < kAvPeriods; k++)
			for(int s = 0; s < AvPeriodSlots(k); s++)
				EXPECT_EQ(std::signbit(b.Slot(k, s).Sum), std::signbit(a.Slot(k, s).Sum)) << k << " " << s;
		EXPECT_EQ(StoreAsText(b), text);
		EXPECT_NE(text.find("\n\t\t\"Avs\": [{}, "), std::string::npos) << "the slots on the line of \"Avs\"";
	}
}

bool SameBits(double a, double b)
{
	return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every slot is written, an empty one (no count, a sum of exactly +0.0) as {}; whatever
// the statistics that read the file held before, they come back to the bit, through the
// text of the file and through the tree.
TEST(Averages, StoredSlotsReadBackWhateverTheReaderHeld)
{
	struct CASE {
		const char* name;
		AV_SLOT slot;
		const char* text; // as written in "Avs"
	};
	const CASE cases[] = {
	    {"empty", {0.0, 0}, "{}"},
	    {"minus zero without a count", {-0.0, 0}, R"({"Sum": -0.0, "Cnt": 0})"},
	    {"zero with a count", {0.0, 2}, R"({"Sum": 0.0, "Cnt": 2})"},
	    {"a sum without a count", {0.5, 0}, R"({"Sum": 0.5, "Cnt": 0})"},
	    {"whole sum", {12.0, 3}, R"({"Sum": 12.0, "Cnt": 3})"},
	    {"extremes",
	     {-std::numeric_limits<double>::denorm_min(), std::numeric_limits<std::uint32_t>::max()},
	     R"({"Sum": -5e-324, "Cnt": 4294967295})"},
	};
	const char* keys[] = {"Minute", "Hour", "Day", "Week", "Month", "Year", "Decade"};
	const std::int64_t rolled = CivilSeconds(At(2026, 12, 17, 14, 30, 15));
	// Statistics with every slot of every period at `slot` but the i-th at cases[i].
	auto with = [&](const AV_SLOT& slot, bool cases_in) {
		Json j = Json::object();
		for(int k = 0; k < kAvPeriods; k++) {
			Json avs = Json::array();
			for(int s = 0; s < AvPeriodSlots(k); s++) {
				const AV_SLOT& v = cases_in ? cases[static_cast<size_t>(s) % std::size(cases)].slot : slot;
				avs.push_back({{"Sum", v.Sum}, {"Cnt", v.Cnt}});
			}
			j[keys[k]] = {{"Index", k}, {"Avs", avs}};
		}
		j["Rolled"] = rolled;
		AVERAGES a;
		EXPECT_TRUE(LoadFromJson(a, j));
		return a;
	};
	AVERAGES source = with({}, true);
	const std::string text = StoreAsText(source);
	std::string line = "\"Avs\": [";
	for(size_t s = 0; s < 60; s++)
		line += std::string(s > 0 ? ", " : "") + cases[s % std::size(cases)].text;
	EXPECT_NE(text.find("\n\t\t" + line + "]\n"), std::string::npos) << text;
	Json parsed;
	ASSERT_TRUE(ParseJson(text, parsed));
	EXPECT_EQ(DumpJson(parsed), DumpJson(StoreAsJson(source)));

	struct READER {
		const char* name;
		AV_SLOT held;
	};
	const READER readers[] = {{"fresh", {}}, {"holding other values", {7.5, 9}}, {"holding minus zero", {-0.0, 0}}};
	const Json tree = StoreAsJson(source);
	for(const READER& r : readers)
		for(const Json* form : {static_cast<const Json*>(&parsed), &tree}) {
			SCOPED_TRACE(std::string(r.name) + (form == &parsed ? ", from the text" : ", from the tree"));
			AVERAGES back = with(r.held, false);
			ASSERT_TRUE(LoadFromJson(back, *form));
			EXPECT_TRUE(back == source);
			for(int k = 0; k < kAvPeriods; k++)
				for(int s = 0; s < AvPeriodSlots(k); s++) {
					const CASE& c = cases[static_cast<size_t>(s) % std::size(cases)];
					EXPECT_TRUE(SameBits(back.Slot(k, s).Sum, c.slot.Sum)) << c.name << ", period " << k;
					EXPECT_EQ(back.Slot(k, s).Cnt, c.slot.Cnt) << c.name << ", period " << k;
				}
			EXPECT_EQ(StoreAsText(back), text);
		}
}

// Each period's slots are its own: values stored in every slot of every period read back
// where they were, copies are independent, and statistics that never had a value (or had
// them all rolled away) are written and compared as empty ones, and clear what a reader held.
TEST(Averages, PeriodsKeepTheirOwnSlotsAndEmptyOnesStayEmpty)
{
	const char* keys[] = {"Minute", "Hour", "Day", "Week", "Month", "Year", "Decade"};
	Json j = Json::object();
	for(int k = 0; k < kAvPeriods; k++) {
		Json avs = Json::array();
		for(int s = 0; s < AvPeriodSlots(k); s++)
			avs.push_back({{"Sum", k * 100 + s}, {"Cnt", 1}});
		j[keys[k]] = {{"Index", 0}, {"Avs", avs}};
	}
	AVERAGES a;
	ASSERT_TRUE(LoadFromJson(a, j));
	for(int k = 0; k < kAvPeriods; k++) {
		const int n = AvPeriodSlots(k);
		for(int s = 0; s < n; s++)
			EXPECT_EQ(a.Slot(k, s).Sum, k * 100 + s) << k << " " << s;
		EXPECT_EQ(a.Slot(k, -1), AV_SLOT()) << k;
		EXPECT_EQ(a.Slot(k, n), AV_SLOT()) << k;
		double largest = 0, smallest = 0;
		ASSERT_TRUE(a.GetRange(k, largest, smallest));
		EXPECT_EQ(largest, k * 100 + n - 1);
		EXPECT_EQ(smallest, k * 100);
	}

	AVERAGES copy = a;
	const LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	copy.AddSample(5, t);
	EXPECT_FALSE(copy == a);
	EXPECT_EQ(a.Slot(0, 30).Sum, 30);
	copy = a;
	EXPECT_TRUE(copy == a);

	// Never a value, and every value rolled away ten years later.
	AVERAGES fresh, rolledAway;
	fresh.Roll(t);
	rolledAway.AddSample(5, t);
	fresh.Roll(Plus(t, 11LL * 366 * 86400));
	rolledAway.Roll(Plus(t, 11LL * 366 * 86400));
	EXPECT_TRUE(fresh == rolledAway);
	EXPECT_EQ(StoreAsText(fresh), StoreAsText(rolledAway));
	double largest = 0, smallest = 0;
	EXPECT_FALSE(fresh.GetRange(0, largest, smallest));
	EXPECT_TRUE(fresh.GetSeries(0, t).empty());

	AVERAGES reader = a;
	ASSERT_TRUE(LoadFromJson(reader, StoreAsJson(fresh)));
	EXPECT_TRUE(reader == fresh);
	EXPECT_EQ(StoreAsText(reader), StoreAsText(fresh));
}

TEST(Averages, ClockSetBack)
{
	AVERAGES a;
	LOCAL_TIME t = At(2026, 3, 9, 10, 15, 30);
	a.AddSample(1, t);
	a.AddSample(1, Plus(t, -5));
	EXPECT_EQ(Total(a, 0), 2);
	EXPECT_EQ(a.GetIndex(0), 25);
}

} // namespace
