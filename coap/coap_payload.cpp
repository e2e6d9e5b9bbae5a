/*
 * Turns the payload of a message into a flat list of entries. CoapParsePayload picks the parser by
 * the message's Format. The link-format parser cuts its text into name and value pairs and hands
 * each to CoapSetResourceKey, which decides the field a key fills. A separate record of base
 * values travels with the entries of one payload, so a base key read early shapes the entries read
 * after it.
 */
#include "coap/coap_payload.h"

#include "coap/coap_msg.h"
#include "coap/number_text.h"
#include "coap/payload_records.h"

bool IsIpsoObjectId(std::int64_t id)
{
	return (id >= 3000 && id <= 3999) || (id >= 15000 && id <= 15999);
}

bool IsIpsoResourceId(std::int64_t id)
{
	if(id < 5000 || id > 5999)
		return false;
	switch(id) {
	case 5527:
	case 5701:
	case 5750:
	case 5751:
	case 5905:
	case 5906:
	case 5907:
	case 5908:
	case 5912: return false;
	default: return true;
	}
}

namespace {

// The SenML keys (RFC 8428 section 4.3), with the CBOR labels of section 6 as text.
std::string_view KeyOfLabel(std::string_view label)
{
	static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
	    {"0", "n"},  {"-2", "bn"}, {"1", "u"},  {"-4", "bu"}, {"-5", "bv"}, {"2", "v"},  {"4", "vb"},
	    {"3", "vs"}, {"-6", "bs"}, {"5", "bs"}, {"6", "t"},   {"-3", "bt"}, {"7", "ut"},
	};
	for(const auto& [l, k] : kLabels)
		if(l == label)
			return k;
	// A label outside the table is returned as it came, so textual keys still work when numeric
	// labels are allowed.
	return label;
}

// Times from a device may be anything; they saturate instead of overflowing.
std::int64_t AddTime(std::int64_t a, std::int64_t b)
{
	// Two numbers can only overflow when they have the same sign, so the sign of `b` alone tells
	// which end to saturate to.
	std::int64_t sum;
	if(__builtin_add_overflow(a, b, &sum))
		return b > 0 ? INT64_MAX : INT64_MIN;
	return sum;
}

} // namespace

// Unknown keys are ignored. Without a `base`, "bn", "bu" and "bv" are ignored too, and names and
// values are stored as given.
void CoapSetResourceKey(COAP_RESOURCE& entry, std::string_view key, std::string_view value, COAP_RESOURCE* base,
                        bool numericLabels, const CLOCK& clock)
{
	if(numericLabels)
		key = KeyOfLabel(key);
	if(key == "n" || key == "rt") {
		// RFC 8428 section 4.5.1: the name is the base name followed by the name. A ":"
		// joins them unless the base name already ends in a separator.
		if(base && !base->Name.empty()) {
			entry.Name = base->Name;
			if(base->Name.back() != ':' && base->Name.back() != '/')
				entry.Name.push_back(':');
			entry.Name.append(value);
		}
		else
			entry.Name = value;
	}
	else if(key == "v" || key == "value") {
		// A base value of "20" and a value of "1.5" give "21.5". An empty base value scans as 0,
		// so the sum is then the value itself.
		if(base) {
			// The shortest text that reads back to the same number, so that meter readings
			// such as 1234567 keep every digit.
			entry.Value = DoubleText(ScanDouble(base->Value) + ScanDouble(value));
			entry.ValueKind = kValueNumber;
		}
		else
			entry.Value = value;
	}
	else if(key == "vs" || key == "sv") {
		entry.Value = value;
		entry.ValueKind = kValueString;
	}
	else if(key == "vb") {
		entry.Value = value;
		entry.ValueKind = kValueBool;
	}
	else if(key == "u")
		entry.Unit = value;
	else if(key == "t") {
		// The fraction is dropped first, so "0.5" counts as 0 and takes the relative branch. With
		// a base time of 1000, -5 gives 995.
		std::int64_t t = ScanWhole(value);
		if(t > 0)
			entry.Time = AddTime(entry.Time, t);
		else {
			// RFC 8428 section 4.5.3: zero and negative times are relative to now.
			std::int64_t from = base && base->Time != 0 ? base->Time : clock.UnixNow();
			entry.Time = AddTime(from, t);
		}
	}
	else if(key == "bt") {
		entry.Time = ScanWhole(value);
		if(base)
			base->Time = entry.Time;
	}
	else if(key == "ut")
		entry.UpdateTime = static_cast<std::uint64_t>(ScanWhole(value));
	else if(key == "if")
		entry.Interface = value;
	else if(key == "ct")
		entry.ContentFormat = static_cast<std::int32_t>(ScanWhole(value));
	else if(key == "obs")
		entry.Observable = true;
	else if(base) {
		if(key == "bn")
			base->Name = value;
		else if(key == "bu")
			base->Unit = value;
		else if(key == "bv") {
			base->Value = value;
			base->ValueKind = kValueNumber;
		}
	}
}

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, so callers must test the sign before
// combining two digits.
int HexDigit(char c)
{
	if(c >= '0' && c <= '9')
		return c - '0';
	if(c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if(c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool IsNameChar(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

// RFC 6690 section 2: link-value *( "," link-value ), each "<" URI-Reference ">" followed
// by ";"-separated attributes, whose values may be quoted.
void CoapParseLinkFormat(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock)
{
	std::string_view text = PayloadText(msg);
	if(text.empty())
		return;
	// One base record serves all links of the payload.
	COAP_RESOURCE base;
	out.emplace_back();
	// An index is kept, not a reference, because appending the next link may move the entries in
	// memory.
	size_t cur = out.size() - 1;
	size_t i = 0;
	while(i < text.size()) {
		if(text[i] == '<') {
			std::string& path = out[cur].Path;
			// The target ends at "," or ";", not at ">", which is merely dropped.
			for(i++; i < text.size() && text[i] != ',' && text[i] != ';'; i++) {
				char c = text[i];
				if(c == '>')
					continue;
				int hi, lo;
				// Both digits must lie inside the text. "%2F" becomes 2 * 16 + 15 = 47, a "/"; a
				// "%" without two hex digits stays as an ordinary character.
				if(c == '%' && i + 2 < text.size() && (hi = HexDigit(text[i + 1])) >= 0 &&
				   (lo = HexDigit(text[i + 2])) >= 0) {
					path.push_back(static_cast<char>(hi << 4 | lo));
					i += 2;
				}
				else
					path.push_back(c);
			}
		}
		else {
			size_t start = i;
			while(i < text.size() && IsNameChar(text[i]))
				i++;
			std::string_view name = text.substr(start, i - start);
			std::string value;
			if(!name.empty() && i < text.size() && text[i] == '=') {
				bool quoted = false;
				// Separators inside quotes belong to the value, so "a;b" in quotes is read whole,
				// without its quotes. An unclosed quote runs to the end of the text.
				for(i++; i < text.size() && (quoted || (text[i] != ',' && text[i] != ';')); i++) {
					if(text[i] == '"')
						quoted = !quoted;
					else
						value.push_back(text[i]);
				}
			}
			// An attribute without "=" arrives with an empty value, which is enough for "obs". An
			// empty name matches no key.
			CoapSetResourceKey(out[cur], name, value, &base, false, clock);
		}
		if(i >= text.size())
			break;
		if(text[i] == ',') {
			out.emplace_back();
			cur = out.size() - 1;
		}
		// Steps over the separator, or over a character that neither branch could use, so the loop
		// moves on whatever the input.
		i++;
	}
}

void CoapParsePayload(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock)
{
	out.clear();
	switch(msg.Format) {
	case kFmtText: out.emplace_back().Interface = PayloadText(msg); break;
	case kFmtLinkFormat: CoapParseLinkFormat(msg, out, clock); break;
	case kFmtXml:
	case kFmtSenmlXml: CoapParseXml(msg, out, clock); break;
	case kFmtJson: CoapParseJson(msg, out, false, clock); break;
	case kFmtSenmlJson: CoapParseJson(msg, out, true, clock); break;
	default: break;
	}
}
