// The JSON and XML scanners of CoapParsePayload. Both read flat key/value members into
// records without building a tree: each JSON object, and each SenML+XML "senml" element,
// is one record; members named by IPSO ids split records per object and resource.

#include "coap/coap_payload.h"

#include "coap/coap_msg.h"
#include "coap/payload_records.h"

namespace {

void PutUtf8(std::string& out, std::uint32_t cp)
{
	if(cp < 0x80)
		out.push_back(static_cast<char>(cp));
	else if(cp < 0x800) {
		out.push_back(static_cast<char>(0xC0 | cp >> 6));
		out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
	}
	else if(cp < 0x10000) {
		out.push_back(static_cast<char>(0xE0 | cp >> 12));
		out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
		out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
	}
	else {
		out.push_back(static_cast<char>(0xF0 | cp >> 18));
		out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
		out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
		out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
	}
}

// Four hexadecimal digits at `pos`, or -1.
long Hex4(std::string_view text, size_t pos)
{
	if(pos + 4 > text.size())
		return -1;
	long v = 0;
	for(size_t i = pos; i < pos + 4; i++) {
		char c = text[i];
		int d = c >= '0' && c <= '9'   ? c - '0'
		        : c >= 'a' && c <= 'f' ? c - 'a' + 10
		        : c >= 'A' && c <= 'F' ? c - 'A' + 10
		                               : -1;
		if(d < 0)
			return -1;
		v = v << 4 | d;
	}
	return v;
}

// RFC 8259 section 7: one escape at text[i] == '\\', appended to `out`; returns the index
// of its last byte. An escape that is not one of the RFC's keeps the escaped byte.
size_t Unescape(std::string_view text, size_t i, std::string& out)
{
	if(i + 1 >= text.size())
		return i;
	char c = text[i + 1];
	switch(c) {
	case 'b': out.push_back('\b'); return i + 1;
	case 'f': out.push_back('\f'); return i + 1;
	case 'n': out.push_back('\n'); return i + 1;
	case 'r': out.push_back('\r'); return i + 1;
	case 't': out.push_back('\t'); return i + 1;
	case 'u': break;
	default: out.push_back(c); return i + 1;
	}
	long cp = Hex4(text, i + 2);
	if(cp < 0) {
		out.push_back('u');
		return i + 1;
	}
	size_t last = i + 5;
	if(cp >= 0xD800 && cp <= 0xDBFF && last + 2 < text.size() && text[last + 1] == '\\' && text[last + 2] == 'u') {
		long lo = Hex4(text, last + 3);
		if(lo >= 0xDC00 && lo <= 0xDFFF) {
			cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
			last += 6;
		}
	}
	if(cp >= 0xD800 && cp <= 0xDFFF)
		cp = 0xFFFD; // a lone surrogate has no UTF-8 form
	PutUtf8(out, static_cast<std::uint32_t>(cp));
	return last;
}

} // namespace

// One pass over the bytes without a tree: keys and values are collected as texts, a
// member is applied at the "," or "}" that ends it, and every "{" opens a record.
void CoapParseJson(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, bool senml, const CLOCK& clock)
{
	std::string_view text = PayloadText(msg);
	PAYLOAD_RECORDS records(out, clock);
	bool quoted = false;
	bool inList = false;
	bool afterColon = false;
	std::int32_t depth = 0;
	std::string key;
	std::string value;

	for(size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		std::string& field = afterColon ? value : key;
		if(quoted) {
			if(c == '"')
				quoted = false;
			else if(c == '\\')
				i = Unescape(text, i, field);
			else
				field.push_back(c);
			continue;
		}
		switch(c) {
		case '"': quoted = true; break;
		case ':': afterColon = true; break;
		case '[': inList = true; break;
		case ']': inList = false; break;
		case ',':
		case '}':
			if(!value.empty())
				records.SetKey(key, value);
			records.ApplyId(key, value, false);
			key.clear();
			value.clear();
			afterColon = false;
			if(c == '}') {
				if(depth > 0)
					depth--;
				records.ReturnTo(depth);
			}
			break;
		case '{':
			// In a gateway's plain JSON the key of an object is its IPSO object id.
			if(!senml)
				records.ApplyId(key, value, false);
			records.Open(++depth, inList);
			key.clear();
			value.clear();
			afterColon = false;
			break;
		default:
			if(static_cast<unsigned char>(c) > 0x20)
				field.push_back(c);
			break;
		}
	}
}

namespace {

// The reading of one tag of a SenML+XML payload, from the character after its "<" up to
// its ">": the tag's name, then its attributes; "senml" and "sensml" open records and lists
// in `records` as they go.
struct XML_TAG_SCAN {
	XML_TAG_SCAN(PAYLOAD_RECORDS& r, std::int32_t& d, bool& l) : records(r), depth(d), inList(l) {}

	PAYLOAD_RECORDS& records;
	std::int32_t& depth;
	bool& inList;
	std::string tag;
	std::string name;
	std::string value;
	bool quoted = false;
	bool nameComplete = false;
	bool afterEquals = false;
	bool opened = false; // this tag opened a record
	bool selfClosing = false;

	void ApplyAttribute()
	{
		records.SetKey(name, value);
		records.ApplyId(name, value, true);
		name.clear();
		value.clear();
	}

	// A space outside quotes: ends the tag's name, an attribute's value or its name.
	void Space()
	{
		if(!nameComplete) {
			if(tag.empty())
				return;
			nameComplete = true;
			if(tag == "senml") {
				records.Open(++depth, inList);
				opened = true;
			}
			else if(tag == "sensml")
				inList = true;
		}
		else if(afterEquals) {
			if(records.HasCurrent())
				ApplyAttribute();
			afterEquals = false;
		}
		else if(!name.empty())
			afterEquals = true;
	}

	// The ">" that ends the tag.
	void End()
	{
		if(!name.empty() && records.HasCurrent())
			ApplyAttribute();
		if(tag == "sensml")
			inList = true;
		else if(tag == "/sensml")
			inList = false;
		else if(tag == "/senml" && depth > 0)
			depth--;
		if(selfClosing && opened && depth > 0)
			depth--;
		records.ClearCurrent();
	}

	// Reads text[i] onwards to the tag's ">"; returns where it stopped (the ">" or the end).
	size_t Read(std::string_view text, size_t i)
	{
		for(; i < text.size(); i++) {
			char c = text[i];
			if(c == '"') {
				quoted = !quoted;
				continue;
			}
			if(!quoted) {
				if(c == '=') {
					afterEquals = true;
					continue;
				}
				if(c == ' ') {
					Space();
					continue;
				}
				// "/>" ends an empty element: the record closes here, and the "/" belongs
				// to no attribute value.
				if(c == '/' && i + 1 < text.size() && text[i + 1] == '>') {
					selfClosing = true;
					continue;
				}
				if(c == '>') {
					End();
					return i;
				}
			}
			if(!nameComplete)
				tag.push_back(c);
			else if(records.HasCurrent())
				(afterEquals ? value : name).push_back(c);
		}
		return i;
	}
};

} // namespace

// SenML+XML (RFC 8428 section 7): each "senml" element is one record whose attributes are
// the SenML keys; numeric attribute names are IPSO ids. Text between tags is not read.
void CoapParseXml(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock)
{
	std::string_view text = PayloadText(msg);
	PAYLOAD_RECORDS records(out, clock);
	std::int32_t depth = 0;
	bool inList = false;
	size_t i = text.find('<');
	while(i != std::string_view::npos) {
		XML_TAG_SCAN scan(records, depth, inList);
		i = scan.Read(text, i + 1);
		if(i >= text.size())
			break;
		i = text.find('<', i);
	}
}
