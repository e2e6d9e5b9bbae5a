#include "devices/command_payload.h"

#include <charconv>

#include "base/format.h"
#include "base/json_io.h"
#include "base/json_tree.h"
#include "base/markup.h"
#include "coap/coap_payload.h"
#include "devices/device_ctrl.h"

namespace {

std::string JsonText(const std::string& text)
{
	return DumpJson(Json(text), -1);
}

std::string XmlText(const std::string& text)
{
	return EscapeMarkup(text);
}

bool IsBoolText(const std::string& v)
{
	return v == "true" || v == "false";
}

// The JSON value: a number bare, anything else a JSON string.
std::string JsonValue(const std::string& v)
{
	return IsNumberText(v) ? v : JsonText(v);
}

// RFC 8428 section 4.2: numbers in "v", booleans in "vb", strings in "vs".
std::string SenmlJsonValue(const std::string& v)
{
	if(IsNumberText(v))
		return "\"v\":" + v;
	if(IsBoolText(v))
		return "\"vb\":" + v;
	return "\"vs\":" + JsonText(v);
}

std::string SenmlXmlValue(const std::string& v)
{
	const char* key = IsNumberText(v) ? "v" : IsBoolText(v) ? "vb" : "vs";
	return Format("%s=\"%s\"", key, XmlText(v));
}

int LeadingNumber(const std::string& text)
{
	int n = 0;
	for(char c : text) {
		if(c < '0' || c > '9' || n > 100'000'000)
			break;
		n = n * 10 + (c - '0');
	}
	return n;
}

} // namespace

bool IsNumberText(const std::string& text)
{
	if(text.empty())
		return false;
	size_t digit = text[0] == '-' ? 1 : 0;
	if(digit >= text.size() || text[digit] < '0' || text[digit] > '9')
		return false;
	// JSON (RFC 8259 section 6) has no leading zeros.
	if(text[digit] == '0' && digit + 1 < text.size() && text[digit + 1] >= '0' && text[digit + 1] <= '9')
		return false;
	double v;
	auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
	return ec == std::errc() && end == text.data() + text.size();
}

std::string CommandPayload(const std::string& value, int f, const DEVICE_CTRL& ctrl)
{
	int o = ctrl.GetObjTypeId();
	int r = ctrl.GetResTypeId();
	std::string name = ctrl.GetObjIdText();
	switch(f) {
	case kFmtLinkFormat: return "v=" + (IsNumberText(value) ? value : JsonText(value));
	case kFmtXml:
	case kFmtSenmlXml:
	case kFmtSensmlXml: {
		if(o)
			return Format("<object id=\"%d\"><resources id=\"%d\" value=\"%s\"></resources></object>", o, r,
			              XmlText(value));
		std::string record =
		    "<senml " + (name.empty() ? "" : "n=\"" + XmlText(name) + "\" ") + SenmlXmlValue(value) + "></senml>";
		// RFC 8428 section 7: SenML in XML is a <sensml> pack of <senml> records.
		if(f == kFmtXml)
			return record;
		return "<sensml xmlns=\"urn:ietf:params:xml:ns:senml\">" + record + "</sensml>";
	}
	case kFmtJson:
	case kFmtSenmlJson:
	case kFmtSensmlJson: {
		std::string v = JsonValue(value);
		std::string ok = JsonText(std::to_string(o)), rk = JsonText(std::to_string(r));
		if(o) {
			if(ctrl.LearnedIndex != 0)
				return "{" + ok + ":[{" + rk + ":" + v + "}]}";
			std::string inst = JsonText(std::to_string(LeadingNumber(ctrl.Cfg.ObjId)));
			if(ctrl.LearnedLevel >= 5)
				return "{" + ok + ":{\"instances\":{" + inst + ":{\"resources\":{" + rk + ":{\"value\":" + v + "}}}}}}";
			if(ctrl.LearnedLevel == 4)
				return "{" + ok + ":{\"instances\":{" + inst + ":{\"resources\":{" + rk + ":" + v + "}}}}}";
			return "{" + ok + ":{" + rk + ":" + v + "}}";
		}
		std::string n = name.empty() ? "" : "\"n\":" + JsonText(name) + ",";
		if(f == kFmtJson) {
			std::string record = "{" + n + "\"v\":" + v + "}";
			return ctrl.LearnedIndex != 0 ? "[" + record + "]" : record;
		}
		// RFC 8428 section 4: a SenML pack is always an array of records.
		return "[{" + n + SenmlJsonValue(value) + "}]";
	}
	default: return value;
	}
}
