#include "devices/averages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "base/json_tree.h"

namespace {

constexpr int kSlots[kAvPeriods] = {60, 60, 24, 7, 31, 12, 10};
// Where each period's slots start in the one array of all slots.
constexpr std::array<int, kAvPeriods> kFirst = [] {
	std::array<int, kAvPeriods> first{};
	for(int k = 1; k < kAvPeriods; k++)
		first[static_cast<size_t>(k)] = first[static_cast<size_t>(k - 1)] + kSlots[k - 1];
	return first;
}();
constexpr const char* kKeys[kAvPeriods] = {"Minute", "Hour", "Day", "Week", "Month", "Year", "Decade"};
constexpr const char* kUnits[kAvPeriods] = {"Seconds", "Minutes", "Hours", "Days", "Days", "Months", "Years"};
enum { kMinute, kHour, kDay, kWeek, kMonth, kYear, kDecade };

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
	std::int64_t q = a / b;
	return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a civil date, and back (H. Hinnant, "chrono-Compatible
// Low-Level Date Algorithms").
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
	y -= m <= 2;
	std::int64_t era = FloorDiv(y, 400);
	std::int64_t yoe = y - era * 400;
	std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
	z += 719468;
	std::int64_t era = FloorDiv(z, 146097);
	std::int64_t doe = z - era * 146097;
	std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	std::int64_t mp = (5 * doy + 2) / 153;
	d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
	m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
	y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m)
{
	static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
	return m == 2 && leap ? 29 : kDays[(m - 1) % 12];
}

// The running number of a period's slot positions at a civil time: seconds, minutes,
// hours, days, days, months, years.
std::int64_t PositionOf(int period, std::int64_t civil)
{
	switch(period) {
	case kMinute: return civil;
	case kHour: return FloorDiv(civil, 60);
	case kDay: return FloorDiv(civil, 3600);
	case kWeek:
	case kMonth: return FloorDiv(civil, 86400);
	default: {
		LOCAL_TIME t = CivilTime(civil);
		return period == kYear ? std::int64_t{t.year} * 12 + t.month - 1 : t.year;
	}
	}
}

int SlotOf(int period, const LOCAL_TIME& t)
{
	switch(period) {
	case kMinute: return t.second;
	case kHour: return t.minute;
	case kDay: return t.hour;
	case kWeek: return static_cast<int>(((FloorDiv(CivilSeconds(t), 86400) + 3) % 7 + 7) % 7); // Monday 0
	case kMonth: return t.day - 1;
	case kYear: return t.month - 1;
	default: return ((t.year % 10) + 10) % 10;
	}
}

bool ValidSlot(int period, int slot)
{
	return slot >= 0 && slot < kSlots[period];
}

} // namespace

int AvPeriodSlots(int period)
{
	return period >= 0 && period < kAvPeriods ? kSlots[period] : 0;
}

const char* AvPeriodUnit(int period)
{
	return period >= 0 && period < kAvPeriods ? kUnits[period] : "";
}

std::int64_t CivilSeconds(const LOCAL_TIME& t)
{
	return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.SecondOfDay();
}

LOCAL_TIME CivilTime(std::int64_t civil)
{
	std::int64_t days = FloorDiv(civil, 86400);
	std::int64_t sec = civil - days * 86400;
	LOCAL_TIME t;
	CivilFromDays(days, t.year, t.month, t.day);
	t.hour = static_cast<int>(sec / 3600);
	t.minute = static_cast<int>(sec / 60 % 60);
	t.second = static_cast<int>(sec % 60);
	t.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
	return t;
}

AVERAGES::AVERAGES(const AVERAGES& o)
    : slots_(o.slots_ ? std::make_unique<SLOTS>(*o.slots_) : nullptr), index_(o.index_), rolled_(o.rolled_),
      hasRolled_(o.hasRolled_)
{}

AVERAGES& AVERAGES::operator=(const AVERAGES& o)
{
	if(this != &o)
		*this = AVERAGES(o);
	return *this;
}

const AV_SLOT& AVERAGES::Slot(int period, int slot) const
{
	static const AV_SLOT kEmpty;
	if(!slots_ || period < 0 || period >= kAvPeriods || !ValidSlot(period, slot))
		return kEmpty;
	return (*slots_)[static_cast<size_t>(kFirst[static_cast<size_t>(period)] + slot)];
}

AV_SLOT* AVERAGES::PeriodSlots(int period)
{
	static_assert(std::tuple_size_v<SLOTS> == kFirst[kAvPeriods - 1] + kSlots[kAvPeriods - 1]);
	if(!slots_)
		slots_ = std::make_unique<SLOTS>();
	return slots_->data() + kFirst[static_cast<size_t>(period)];
}

void AVERAGES::ClearSlot(int period, int slot)
{
	if(slots_)
		(*slots_)[static_cast<size_t>(kFirst[static_cast<size_t>(period)] + slot)] = AV_SLOT();
}

void AVERAGES::StepTo(int period, int slot)
{
	std::int32_t& index = index_[static_cast<size_t>(period)];
	for(int steps = 0; index != slot && steps <= kSlots[period]; steps++) {
		index = ValidSlot(period, index + 1) && index >= 0 ? index + 1 : 0;
		ClearSlot(period, index);
	}
	if(index != slot) { // an index that never meets the slot; cannot happen for valid slots
		index = slot;
		ClearSlot(period, slot);
	}
}

// The month ring has one slot per day of the month, but months are 28 to 31 days long:
// walk the days passed, clearing each day's slot, and at the start of a month also the
// slots of the days the month before did not have (they hold data two months old).
void AVERAGES::RollMonth(std::int64_t fromDays, std::int64_t toDays)
{
	for(std::int64_t d = fromDays + 1; d <= toDays; d++) {
		int y, m, day;
		CivilFromDays(d, y, m, day);
		ClearSlot(kMonth, day - 1);
		if(day == 1)
			for(int s = DaysInMonth(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1); s < 31; s++)
				ClearSlot(kMonth, s);
	}
}

void AVERAGES::Roll(const LOCAL_TIME& now)
{
	std::int64_t civil = CivilSeconds(now);
	for(int k = 0; k < kAvPeriods; k++) {
		int slot = SlotOf(k, now);
		std::int32_t& index = index_[static_cast<size_t>(k)];
		if(!hasRolled_) {
			StepTo(k, slot);
			continue;
		}
		std::int64_t elapsed = PositionOf(k, civil) - PositionOf(k, rolled_);
		if(elapsed < 0)
			index = slot; // the clock was set back: the slots ahead are cleared when reached
		else if(elapsed >= kSlots[k]) {
			if(slots_)
				std::fill_n(PeriodSlots(k), kSlots[k], AV_SLOT());
			index = slot;
		}
		else if(k == kMonth) {
			RollMonth(PositionOf(k, rolled_), PositionOf(k, civil));
			index = slot;
		}
		else if(elapsed > 0)
			StepTo(k, slot);
	}
	rolled_ = civil;
	hasRolled_ = true;
}

void AVERAGES::AddSample(double value, const LOCAL_TIME& now, const std::optional<LOCAL_TIME>& at)
{
	if(!std::isfinite(value))
		return;
	Roll(now);
	std::int64_t civilNow = CivilSeconds(now);
	for(int k = 0; k < kAvPeriods; k++) {
		int slot = index_[static_cast<size_t>(k)];
		if(at) {
			// A value with its own time counts only in the periods whose window (the
			// current cycle back to the slot after the current one) holds that time.
			std::int64_t back = PositionOf(k, civilNow) - PositionOf(k, CivilSeconds(*at));
			bool inWindow = back >= 0 && back < kSlots[k];
			if(k == kMonth) {
				std::int64_t months = PositionOf(kYear, civilNow) - PositionOf(kYear, CivilSeconds(*at));
				inWindow = back >= 0 && (months == 0 || (months == 1 && at->day > now.day));
			}
			if(!inWindow)
				continue;
			slot = SlotOf(k, *at);
		}
		if(!ValidSlot(k, slot))
			continue;
		AV_SLOT& s = PeriodSlots(k)[slot];
		s.Sum += value;
		s.Cnt++;
	}
}

std::int32_t AVERAGES::GetIndex(int period) const
{
	return period >= 0 && period < kAvPeriods ? index_[static_cast<size_t>(period)] : 0;
}

std::vector<CHART_POINT> AVERAGES::GetSeries(int period, const LOCAL_TIME& now) const
{
	std::vector<CHART_POINT> points;
	if(period < 0 || period >= kAvPeriods)
		return points;
	int n = kSlots[period];
	const int stored = index_[static_cast<size_t>(period)];
	const int index = ValidSlot(period, stored) ? stored : 0;
	// Days of the previous month that it did not have: their slots lie after the index.
	int firstMissing = n;
	if(period == kMonth)
		firstMissing = DaysInMonth(now.month == 1 ? now.year - 1 : now.year, now.month == 1 ? 12 : now.month - 1);
	for(int i = 1; i <= n; i++) {
		int s = (index + i) % n;
		const AV_SLOT& slot = Slot(period, s);
		if(slot.Cnt == 0 || (s > index && s >= firstMissing))
			continue;
		points.push_back({static_cast<double>(s <= index ? s : s - n), slot.Sum / slot.Cnt});
	}
	return points;
}

bool AVERAGES::GetRange(int period, double& largest, double& smallest) const
{
	if(period < 0 || period >= kAvPeriods || !slots_)
		return false;
	bool any = false;
	for(int s = kSlots[period] - 1; s >= 0; s--) {
		const AV_SLOT& slot = Slot(period, s);
		if(slot.Cnt == 0)
			continue;
		double av = slot.Sum / slot.Cnt;
		if(!any || av > largest)
			largest = av;
		if(!any || av < smallest)
			smallest = av;
		any = true;
	}
	return any;
}

void AV_SLOT::Jsonize(JsonIO& io)
{
	io("Sum", Sum)("Cnt", Cnt);
}

// A slot in its usual form, {"Sum": number, "Cnt": count} (keys in any order, each at most
// once, other keys ignored), read in one pass; false for anything else, which is left to
// the slot's own reading and its rules (null, wrong types, ranges, keys given twice).
static bool ReadPlainSlot(const JSON_VIEW& in, AV_SLOT& slot)
{
	if(!in.IsObject())
		return false;
	bool sum = false, cnt = false;
	AV_SLOT read = slot;
	for(JSON_CURSOR c = in.Items(); !c.Done(); c.Next()) {
		std::string_view key = c.Key();
		if(key == "Sum") {
			JSON_VIEW v = c.Value();
			if(sum || !v.IsNumber())
				return false;
			read.Sum = v.Double();
			sum = true;
		}
		else if(key == "Cnt") {
			JSON_VIEW v = c.Value();
			if(cnt || v.Kind() != JSON_KIND::kInt || v.Int() < 0 || v.Int() > UINT32_MAX)
				return false;
			read.Cnt = static_cast<std::uint32_t>(v.Int());
			cnt = true;
		}
	}
	slot = read;
	return true;
}

// One period as stored: {"Index": n, "Avs": [{"Sum": x, "Cnt": n}, ...]}, the slots on one
// line, an empty slot (no count, a sum of exactly +0.0) as {}. Reading starts every slot of
// the array from an empty one, so what is written reads back to the bit.
struct AV_PERIOD_FORM {
	AVERAGES& a;
	int period;

	static bool IsEmpty(const AV_SLOT& s) { return s.Cnt == 0 && std::bit_cast<std::uint64_t>(s.Sum) == 0; }

	// "[{}, {}, ...]" with the period's number of slots.
	static std::string_view EmptyText(int period)
	{
		static const auto kTexts = [] {
			std::array<std::string, kAvPeriods> texts;
			for(int k = 0; k < kAvPeriods; k++) {
				texts[static_cast<size_t>(k)] = "[{}";
				for(int i = 1; i < kSlots[k]; i++)
					texts[static_cast<size_t>(k)] += ", {}";
				texts[static_cast<size_t>(k)] += ']';
			}
			return texts;
		}();
		return kTexts[static_cast<size_t>(period)];
	}

	void StoreSlots(JsonIO& io) const
	{
		const int slots = kSlots[period];
		if(JSON_TEXT* text = io.PutText()) {
			if(!a.slots_) {
				text->Raw(EmptyText(period));
				return;
			}
			text->Raw('[');
			for(int i = 0; i < slots; i++) {
				const AV_SLOT& s = a.Slot(period, i);
				if(i > 0)
					text->Raw(", ");
				if(IsEmpty(s)) {
					text->Raw("{}");
					continue;
				}
				text->Raw("{\"Sum\": ");
				text->Double(s.Sum);
				text->Raw(", \"Cnt\": ");
				text->Unsigned(s.Cnt);
				text->Raw('}');
			}
			text->Raw(']');
			return;
		}
		Json& avs = io.Out() = Json::array();
		for(int i = 0; i < slots; i++) {
			const AV_SLOT& s = a.Slot(period, i);
			avs.push_back(IsEmpty(s) ? Json::object() : Json{{"Sum", s.Sum}, {"Cnt", s.Cnt}});
		}
	}

	void Jsonize(JsonIO& io)
	{
		io("Index", a.index_[static_cast<size_t>(period)]);
		if(io.IsStoring()) {
			JsonIO avs = io.Member("Avs");
			StoreSlots(avs);
			avs.End();
			return;
		}
		// Element s into slot s; elements beyond the slots are read and dropped.
		JSON_VIEW avs = io.Find("Avs");
		if(!avs)
			return;
		JsonIO array = io.At(avs, "Avs");
		size_t count = 0;
		if(!JsonizeArrayBegin(array, count))
			return;
		// The slots the array covers are copied from it whole, as if read into fresh ones.
		std::array<AV_SLOT, 60> read{};
		const size_t covered = std::min(count, static_cast<size_t>(kSlots[period]));
		size_t s = 0;
		for(JSON_CURSOR c = avs.Items(); !c.Done() && s < count; c.Next(), s++) {
			AV_SLOT beyond;
			AV_SLOT& slot = s < covered ? read[s] : beyond;
			if(!ReadPlainSlot(c.Value(), slot)) {
				JsonIO element = array.At(c.Value(), s);
				JsonizeValue(element, slot);
			}
		}
		if(a.slots_ || std::any_of(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(covered),
		                           [](const AV_SLOT& slot) { return !IsEmpty(slot); }))
			std::copy_n(read.begin(), covered, a.PeriodSlots(period));
	}
};

void AVERAGES::Jsonize(JsonIO& io)
{
	for(int k = 0; k < kAvPeriods; k++) {
		AV_PERIOD_FORM form{*this, k};
		io(kKeys[k], form);
	}
	if(io.IsLoading()) {
		if(io.Find("Rolled")) {
			io("Rolled", rolled_);
			hasRolled_ = true;
		}
	}
	else if(hasRolled_)
		io("Rolled", rolled_);
}

bool AVERAGES::operator==(const AVERAGES& o) const
{
	if(index_ != o.index_ || rolled_ != o.rolled_ || hasRolled_ != o.hasRolled_)
		return false;
	for(int k = 0; k < kAvPeriods; k++)
		for(int s = 0; s < kSlots[k]; s++)
			if(Slot(k, s) != o.Slot(k, s))
				return false;
	return true;
}
