/*
 * Reads and writes DER elements, and converts times and OIDs between their DER form and plain
 * values. Readers take a position and an end and return the position after what they consumed, or
 * null on failure. DerReadLength stands under them all and guarantees that the content fits before
 * the end, so they can advance by a length without testing again. Writers append to a string; a
 * nested element is built in a string of its own and then wrapped by DerWriteTlv.
 */
#include "security/pki/der.h"

#include <charconv>
#include <vector>

#include "base/format.h"

// Days from 1970-01-01 to the given civil date (H. Hinnant's days_from_civil).
static std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
	// Years are counted from March, so January and February belong to the year before and a leap
	// day falls at the very end.
	y -= m <= 2;
	// Rounds down for negative years too; plain division would round towards zero.
	const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
	const unsigned yoe = static_cast<unsigned>(y - era * 400);
	const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	// 1970-01-01 gives era 4 and day 135080 within it: 4 * 146097 + 135080 - 719468 = 0.
	return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t DER_TIME::UnixSeconds() const
{
	return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
	       minute * 60 + second;
}

DER_TIME DER_TIME::FromUnix(std::int64_t seconds)
{
	std::int64_t days = seconds / 86400, rest = seconds % 86400;
	// Division rounds towards zero, so -1 gives day 0 and rest -1; the correction makes it day -1
	// and 86399, which is 1969-12-31 23:59:59.
	if(rest < 0) {
		rest += 86400;
		--days;
	}
	days += 719468;
	const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
	const unsigned doe = static_cast<unsigned>(days - era * 146097);
	const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	// Month index from March: 0 is March, 10 is January. January and February therefore add one to
	// the year below, the reverse of DaysFromCivil.
	const unsigned mp = (5 * doy + 2) / 153;
	DER_TIME t;
	t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
	t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
	t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
	t.hour = static_cast<int>(rest / 3600);
	t.minute = static_cast<int>(rest / 60 % 60);
	t.second = static_cast<int>(rest % 60);
	// Without this, IsValidAt would treat the date as missing.
	t.null = false;
	return t;
}

// `p` stands after the tag. A first byte below 0x80 is the length itself; otherwise its low seven
// bits say how many length bytes follow, so 82 01 00 is 256.
DER_POS DerReadLength(DER_POS p, DER_POS end, std::uint32_t& outLength)
{
	outLength = 0;
	if(!p || p >= end)
		return nullptr;
	std::uint8_t first = *p++;
	if(first < 0x80) {
		outLength = first;
	}
	else {
		// 0x80 is the indefinite form, which DER forbids; more than four length bytes
		// cannot describe anything that fits in memory here.
		unsigned n = first & 0x7F;
		if(n == 0 || n > 4 || end - p < static_cast<std::ptrdiff_t>(n))
			return nullptr;
		std::uint32_t len = 0;
		for(unsigned i = 0; i < n; ++i)
			len = len << 8 | *p++;
		outLength = len;
	}
	// The rule the callers build on: a length that runs past `end` is a failure. The 64-bit
	// comparison keeps the remaining size from being cut down.
	if(static_cast<std::uint64_t>(end - p) < outLength)
		return nullptr;
	return p;
}

// The budget caps the bytes taken. The returned position follows those bytes, so it is the end of
// the element only if the budget covered its full length.
DER_POS DerReadInt(DER_POS p, DER_POS end, std::int32_t& outValue, std::int32_t budget)
{
	outValue = 0;
	std::uint32_t len;
	p = DerReadLength(p, end, len);
	if(!p)
		return nullptr;
	std::uint32_t take = budget > 0 ? std::min(len, static_cast<std::uint32_t>(budget)) : 0;
	std::uint32_t value = 0;
	for(std::uint32_t i = 0; i < take; ++i)
		value = value << 8 | *p++;
	outValue = static_cast<std::int32_t>(value);
	return p;
}

DER_POS DerReadUInt64(DER_POS p, DER_POS end, std::uint64_t& outValue, std::int32_t* budget)
{
	outValue = 0;
	std::uint32_t len;
	p = DerReadLength(p, end, len);
	if(!p)
		return nullptr;
	for(std::uint32_t i = 0; i < len && (!budget || *budget > 0); ++i) {
		// Older bytes fall off the top, so a 20-byte number leaves its last eight.
		outValue = outValue << 8 | *p++;
		if(budget)
			--*budget;
	}
	return p;
}

DER_POS DerReadString(DER_POS p, DER_POS end, std::string* out, std::int32_t* budget)
{
	if(out)
		out->clear();
	std::uint32_t len;
	p = DerReadLength(p, end, len);
	if(!p)
		return nullptr;
	// A null `out` skips the content. The budget is reduced by what was taken and can thus be
	// shared by several calls.
	std::uint32_t take = len;
	if(budget) {
		take = *budget > 0 ? std::min(len, static_cast<std::uint32_t>(*budget)) : 0;
		*budget -= static_cast<std::int32_t>(take);
	}
	if(out)
		out->assign(reinterpret_cast<const char*>(p), take);
	return p + take;
}

DER_POS DerReadValue(DER_POS p, DER_POS end, const DER_VALUE_OUT& out)
{
	// These outputs are reset before the first test, so a failure leaves no stale value. The
	// identifier is not reset but appended to, so callers pass an empty string.
	if(out.boolean)
		*out.boolean = false;
	if(out.integer)
		*out.integer = 0;
	if(out.real)
		*out.real = 0;
	if(out.text)
		out.text->clear();
	if(!p || p >= end)
		return nullptr;
	std::uint8_t tag = *p++;
	std::uint32_t len;
	p = DerReadLength(p, end, len);
	if(!p)
		return nullptr;
	std::uint32_t take = len;
	if(out.budget) {
		take = *out.budget > 0 ? std::min(len, static_cast<std::uint32_t>(*out.budget)) : 0;
		*out.budget -= static_cast<std::int32_t>(take);
	}
	std::string_view content(reinterpret_cast<const char*>(p), take);
	switch(tag) {
	case 0x01:
		// Any nonzero byte is true. The test of `take` is needed because back() on empty content
		// is undefined.
		if(out.boolean && take)
			*out.boolean = content.back() != 0;
		break;
	case 0x02:
		if(out.integer) {
			std::uint32_t v = 0;
			for(unsigned char c : content)
				v = v << 8 | c;
			*out.integer = static_cast<std::int32_t>(v);
		}
		break;
	case 0x06:
		if(out.identifier)
			out.identifier->append(content);
		break;
	case 0x09: break;
	default:
		if(out.text)
			out.text->assign(content);
		break;
	}
	return p + take;
}

// Gives the content's bounds for going down into the element and returns its end for moving on to
// the next one. On failure both bounds stay untouched, so the result must be tested before they
// are used.
DER_POS DerEnter(DER_POS p, DER_POS end, std::uint8_t tag, DER_POS& contentBegin, DER_POS& contentEnd)
{
	if(!DerPeekTag(p, end, tag))
		return nullptr;
	std::uint32_t len;
	p = DerReadLength(p + 1, end, len);
	if(!p)
		return nullptr;
	contentBegin = p;
	contentEnd = p + len;
	return contentEnd;
}

// `start` is the position right after the tag, with the content already appended; the length is
// pushed in between. For 300 bytes that is 82 01 2C.
void DerInsertLength(std::size_t start, std::string& der)
{
	std::size_t len = der.size() - start;
	std::string octets;
	if(len < 0x80) {
		octets += static_cast<char>(len);
	}
	else {
		unsigned n = len <= 0xFF ? 1 : len <= 0xFFFF ? 2 : len <= 0xFFFFFF ? 3 : 4;
		octets += static_cast<char>(0x80 + n);
		for(unsigned i = n; i-- > 0;)
			octets += static_cast<char>(len >> (8 * i));
	}
	der.insert(start, octets);
}

// `content` must not view `der` itself, since appending the tag can move its storage.
void DerWriteTlv(std::string& der, int tag, std::string_view content)
{
	der += static_cast<char>(tag);
	std::size_t start = der.size();
	der.append(content);
	DerInsertLength(start, der);
}

void DerWriteInteger(std::string& der, std::uint64_t value)
{
	std::string bytes;
	// Writes eight big-endian bytes and leaves the trimming to DerWriteUnsigned: 65537 ends up as
	// 02 03 01 00 01.
	for(int shift = 56; shift >= 0; shift -= 8)
		bytes += static_cast<char>(value >> shift);
	DerWriteUnsigned(der, bytes);
}

void DerWriteUnsigned(std::string& der, std::string_view bigEndian)
{
	std::size_t first = bigEndian.find_first_not_of('\0');
	std::string content;
	if(first == std::string_view::npos) {
		// Zero still needs one content byte: 02 01 00.
		content.assign(1, '\0');
	}
	else {
		// 128 becomes 02 02 00 80; without the extra byte it would read as -128.
		if(static_cast<unsigned char>(bigEndian[first]) & 0x80)
			content += '\0'; // INTEGER content is two's complement
		content.append(bigEndian.substr(first));
	}
	DerWriteTlv(der, 0x02, content);
}

void DerWriteAlgorithmIdentifier(std::string& der, std::string_view oidContent)
{
	std::string alg;
	DerWriteTlv(alg, 0x06, oidContent);
	// Explicit NULL parameters, 05 00, as the RSA algorithms use them.
	DerWriteTlv(alg, 0x05, "");
	DerWriteTlv(der, 0x30, alg);
}

void DerWriteUtcTime(std::string& der, const DER_TIME& time, int zone)
{
	// The century is lost here, so the caller must keep to the years 1950 to 2049.
	std::string text =
	    Format("%02d%02d%02d%02d%02d%02d", time.year % 100, time.month, time.day, time.hour, time.minute, time.second);
	text += static_cast<char>(zone);
	DerWriteTlv(der, 0x17, text);
}

static bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& out)
{
	if(at + count > text.size())
		return false;
	// from_chars alone would accept a minus sign, as in "-1".
	for(std::size_t i = at; i < at + count; ++i)
		if(text[i] < '0' || text[i] > '9')
			return false;
	auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + count, out);
	return ec == std::errc() && ptr == text.data() + at + count;
}

bool DerParseTime(std::uint8_t tag, std::string_view content, DER_TIME& out)
{
	// The result stays null unless every test passes; fields are gathered in `t` and copied at the
	// end.
	out = DER_TIME();
	DER_TIME t;
	std::size_t at = 0;
	if(tag == 0x17) {
		// YYMMDDhhmmssZ
		int yy;
		if(content.size() != 13 || !ReadDigits(content, 0, 2, yy))
			return false;
		// 49 means 2049, 50 means 1950.
		t.year = yy < 50 ? 2000 + yy : 1900 + yy;
		at = 2;
	}
	else if(tag == 0x18) {
		// YYYYMMDDhhmmssZ (RFC 5280: no fractional seconds)
		if(content.size() != 15 || !ReadDigits(content, 0, 4, t.year))
			return false;
		at = 4;
	}
	else {
		return false;
	}
	// content[at + 10] is the last character, index 12 or 14, which the size tests above have made
	// certain.
	if(!ReadDigits(content, at, 2, t.month) || !ReadDigits(content, at + 2, 2, t.day) ||
	   !ReadDigits(content, at + 4, 2, t.hour) || !ReadDigits(content, at + 6, 2, t.minute) ||
	   !ReadDigits(content, at + 8, 2, t.second) || content[at + 10] != 'Z')
		return false;
	// Second 60 is let through for leap seconds.
	if(t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60)
		return false;
	t.null = false;
	out = t;
	return true;
}

std::string DerEncodeOid(std::string_view dotted)
{
	std::vector<std::uint64_t> arcs;
	std::size_t at = 0;
	while(at <= dotted.size()) {
		std::size_t dot = dotted.find('.', at);
		if(dot == std::string_view::npos)
			dot = dotted.size();
		std::uint64_t v = 0;
		std::from_chars(dotted.data() + at, dotted.data() + dot, v);
		arcs.push_back(v);
		at = dot + 1;
	}
	std::string out;
	if(arcs.size() < 2)
		return out;
	// The first two arcs share one number: 1.2 becomes 42 (0x2A), 2.5 becomes 85 (0x55). The loop
	// therefore starts at index 1.
	arcs[1] += arcs[0] * 40;
	for(std::size_t i = 1; i < arcs.size(); ++i) {
		std::string base128;
		std::uint64_t v = arcs[i];
		do {
			// Groups of seven bits go in from the low end. The first one inserted comes last and
			// has no high bit; the others carry 0x80. 840 is 6 * 128 + 72, so 86 48.
			base128.insert(base128.begin(), static_cast<char>((v & 0x7F) | (base128.empty() ? 0 : 0x80)));
			v >>= 7;
		} while(v);
		out += base128;
	}
	return out;
}

std::string DerDecodeOid(std::string_view content)
{
	std::string out;
	std::uint64_t v = 0;
	bool first = true;
	for(unsigned char c : content) {
		v = v << 7 | (c & 0x7F);
		// A set high bit means that the arc continues in the next byte.
		if(c & 0x80)
			continue;
		if(first) {
			// Undoes the sharing: below 80 the first arc is 0 or 1, from 80 on it is 2, so 85
			// gives 2.5.
			std::uint64_t top = v < 80 ? v / 40 : 2;
			out = Format("%d.%d", static_cast<int>(top), static_cast<long long>(v - top * 40));
			first = false;
		}
		else {
			out += Format(".%d", static_cast<long long>(v));
		}
		v = 0;
	}
	return out;
}
