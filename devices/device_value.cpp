// Control value interpretation: where in an answer a control's value stands (plain text,
// link-format "v=", JSON, SenML, IPSO object trees), its new text and its active state.
// Where the value was found is learned, so that commands are written in the same shape.

#include <cmath>
#include <limits>

#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"
#include "coap/number_text.h"
#include "devices/sample_file.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
	if(a.size() != b.size())
		return false;
	for(size_t i = 0; i < a.size(); i++)
		if(std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
			return false;
	return true;
}

bool IsAlnum(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(std::string_view s, size_t i)
{
	return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// 1 active, 0 inactive, -1 no such word.
int ContactWord(std::string_view t)
{
	for(const char* w : {"closed", "short", "shorted", "short circuit", "SC", "S/C"})
		if(EqualNoCase(t, w))
			return 1;
	for(const char* w : {"open", "open circuit", "OC", "O/C"})
		if(EqualNoCase(t, w))
			return 0;
	return -1;
}

int OnOffWord(std::string_view t)
{
	for(const char* w : {"1", "on", "yes", "high", "active", "true"})
		if(EqualNoCase(t, w))
			return 1;
	for(const char* w : {"0", "off", "no", "low", "inactive", "false"})
		if(EqualNoCase(t, w))
			return 0;
	return -1;
}

enum CLASS_GROUP { kGroupNone, kGroupLevel, kGroupContact, kGroupSwitch };

CLASS_GROUP GroupOf(int type)
{
	switch(type) {
	case 2:
	case 5:
	case 6:
	case 7:
	case 8:
	case 10:
	case 12:
	case 13:
	case 14:
	case 15:
	case 16:
	case 17:
	case 20: return kGroupLevel;
	case 0:
	case 3:
	case 4:
	case 18:
	case 19: return kGroupContact;
	case 1:
	case 9:
	case 11: return kGroupSwitch;
	default: return kGroupNone;
	}
}

// The level rule, with the hysteresis latch widening the bounds while it is held.
bool LevelActive(DEVICE_CTRL& c, double v)
{
	const CTRL_CFG& cfg = c.Cfg;
	bool hasU = std::isfinite(cfg.UpperLevel), hasL = std::isfinite(cfg.LowerLevel);
	double h = c.HysteresisLatch && std::isfinite(cfg.Hysteresis) ? cfg.Hysteresis : 0;
	bool active = false;
	if(hasU && hasL)
		active = cfg.UpperLevel - h <= v && v <= cfg.LowerLevel + h;
	else if(hasU)
		active = v >= cfg.UpperLevel - h;
	else if(hasL)
		active = v <= cfg.LowerLevel + h;
	c.HysteresisLatch = active && std::isfinite(cfg.Hysteresis) && cfg.Hysteresis != 0;
	return active;
}

// The value token at `pos`: letters, digits and "_", with "-" before a digit and "."
// between digits; a minus sign in front of a number belongs to it.
std::string TokenAt(std::string_view s, size_t pos)
{
	while(pos < s.size() && !IsAlnum(s[pos]) && !(s[pos] == '-' && IsDigit(s, pos + 1)))
		pos++;
	size_t end = pos;
	if(end < s.size() && s[end] == '-')
		end++;
	while(end < s.size()) {
		char c = s[end];
		if(IsAlnum(c) || c == '_' || (c == '-' && IsDigit(s, end + 1)) ||
		   (c == '.' && end > pos && IsDigit(s, end - 1) && IsDigit(s, end + 1)))
			end++;
		else
			break;
	}
	return std::string(s.substr(pos, end - pos));
}

size_t KeywordStart(std::string_view payload)
{
	for(auto keys : {std::initializer_list<const char*>{"\"value\"", "\"state\"", "\"level\""},
	                 std::initializer_list<const char*>{"\"5850\"", "\"5548\"", "\"5700\""}})
		for(const char* key : keys) {
			size_t at = payload.find(key);
			if(at != std::string_view::npos)
				return at + std::string_view(key).size();
		}
	return 0;
}

std::optional<std::int64_t> TimeOf(const COAP_RESOURCE& r)
{
	return r.Time ? std::optional<std::int64_t>(r.Time) : std::nullopt;
}

} // namespace

void DEVICE::ParseValue(const COAP_MSG& msg, int index)
{
	if(msg.Code != 200 && msg.Code != 203 && msg.Code != 204 && msg.Code != 205)
		return;
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	DEVICE_CTRL& ctrl = Ctrls[static_cast<size_t>(index)];
	std::string_view payload = msg.Payload;
	if(payload.empty()) {
		// A command changed something without saying what: ask in the next second. An
		// observed control's device notifies the new value at once, and that value puts the
		// question off again; a device that has lost the observation (it restarted, say)
		// says nothing, and is asked one second later, so that the command shows as soon as
		// after any other.
		if(msg.Code == 204)
			ctrl.StatusCountdown = !ctrl.ObserveOn || ctrl.ObserveRefused ? 1 : 2;
		return;
	}
	ctrl.RxFormat = msg.Format;
	if(msg.Format == kFmtLinkFormat) {
		size_t at = payload.find("v=");
		SetCtrlValue(msg, TokenAt(payload, at == std::string_view::npos ? KeywordStart(payload) : at + 2), index,
		             std::nullopt);
		return;
	}
	std::vector<COAP_RESOURCE> recs;
	CoapParsePayload(msg, recs, clock_);
	int objId = ctrl.GetObjTypeId();
	int resId = ctrl.GetResTypeId();
	std::string keyName = ctrl.GetObjIdText();
	int applied = 0;
	for(size_t k = 0; k < recs.size(); k++) {
		// Only `ctrl` may be touched through this reference while SetCtrlValue runs; the
		// control vector does not change size here.
		DEVICE_CTRL& c = Ctrls[static_cast<size_t>(index)];
		const COAP_RESOURCE& r = recs[k];
		std::string value = r.Value;
		for(size_t j = k + 1; value.empty() && j < recs.size() && recs[j].Level >= r.Level; j++)
			if(recs[j].Level > r.Level)
				value = recs[j].Value;
		if(!keyName.empty() && keyName == r.Name) {
			if(!value.empty()) {
				SetCtrlValue(msg, value, index, TimeOf(r));
				applied++;
			}
		}
		else if(r.ResourceId != 0)
			applied += ApplyIpsoRecord(msg, recs, k, value, index, objId, resId);
		else if(!r.Name.empty() && r.ValueKind == kValueNumber) {
			if(r.Name == c.LearnedName || (c.LearnedName.empty() && keyName.empty() && !resId)) {
				c.LearnedName = r.Name;
				c.LearnedLevel = r.Level;
				c.LearnedIndex = r.Index;
				SetCtrlValue(msg, r.Value, index, TimeOf(r));
				applied++;
			}
		}
	}
	if(applied)
		return;
	SetCtrlValue(msg, TokenAt(payload, KeywordStart(payload)), index, std::nullopt);
}

bool DEVICE::ApplyIpsoRecord(const COAP_MSG& msg, const std::vector<COAP_RESOURCE>& recs, size_t k,
                             const std::string& value, int index, int& objId, int& resId)
{
	DEVICE_CTRL& c = Ctrls[static_cast<size_t>(index)];
	const COAP_RESOURCE& r = recs[k];
	if((resId && resId != r.ResourceId) || value.empty())
		return false;
	c.LearnedLevel = r.Level;
	c.LearnedIndex = r.Index;
	bool counted = false;
	for(size_t j = k; j-- > 0 && !counted;) {
		const COAP_RESOURCE& outer = recs[j];
		if(outer.Level >= r.Level || outer.ObjectId == 0)
			continue;
		if(objId && outer.ObjectId != objId)
			continue;
		if(!objId)
			c.LearnedObjId = objId = outer.ObjectId;
		if(!resId)
			c.LearnedResId = resId = r.ResourceId;
		SetCtrlValue(msg, value, index, TimeOf(r));
		counted = true;
	}
	if(!counted && !objId && !resId) {
		c.LearnedResId = resId = r.ResourceId;
		SetCtrlValue(msg, value, index, TimeOf(r));
		counted = true;
	}
	return counted;
}

void DEVICE::SetCtrlValue(const COAP_MSG& msg, const std::string& text, int index, std::optional<std::int64_t> time)
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	// No value is no news: an empty text neither replaces the last value nor moves the state.
	if(text.empty())
		return;
	DEVICE_CTRL& c = Ctrls[static_cast<size_t>(index)];
	c.LastUpdate = clock_.UnixNow();
	// Ask again when the value expires (RFC 7252 section 5.10.5), 5 s early, but not later
	// than the control's own period.
	std::int64_t w = c.Cfg.UpdatePeriod == -1 ? 65 : c.Cfg.UpdatePeriod;
	std::int64_t m = msg.HasMaxAge ? msg.MaxAge : std::numeric_limits<std::uint32_t>::max();
	c.StatusCountdown = static_cast<int>(m >= w ? w : m > 5 ? m - 5 : 1);
	if(text == c.ValueText)
		return;
	std::string_view head = std::string_view(text).substr(0, 7);
	if(EqualNoCase(text, "Not Found") || EqualNoCase(head, "Invalid") || EqualNoCase(head, "Unknown")) {
		Log(GetName(), "Alert",
		    Format("Device \"%s\" control \"%s\" bad response \"%s\"", GetName(), c.GetName(Cfg.UseIpso), text));
		return;
	}
	bool first = c.ValueText.empty();
	c.ValueText = text;
	double v = ScanDouble(text);
	AddSample(c, ID, v, time.value_or(0), clock_);
	Changed = true;

	int state = 0;
	switch(GroupOf(c.Cfg.Type)) {
	case kGroupLevel: state = LevelActive(c, v) != c.Cfg.Inverse; break;
	case kGroupContact: {
		int word = OnOffWord(text);
		if(word < 0)
			word = ContactWord(text);
		if(word >= 0)
			state = word != static_cast<int>(c.Cfg.Inverse);
		else if(c.Cfg.Type == 0)
			state = LevelActive(c, v) != c.Cfg.Inverse;
		break;
	}
	case kGroupSwitch: {
		int word = OnOffWord(text);
		if(word >= 0)
			state = word != static_cast<int>(c.Cfg.Inverse);
		break;
	}
	default: break;
	}
	if(state == c.State)
		return;
	c.State = state;
	if(Cfg.LoggingLevel >= 1) {
		const char* word = state ? "Active" : "Inactive";
		std::int64_t at = time.value_or(clock_.UnixNow());
		if(first)
			Log(GetName(), "Report",
			    Format("Device \"%s\" control \"%s\" event \"%s\" is %s", GetName(), c.GetName(Cfg.UseIpso), text,
			           word),
			    at);
		else
			Log(GetName(), "Event",
			    Format("Device \"%s\" control \"%s\" event \"%s\" it is now %s", GetName(), c.GetName(Cfg.UseIpso),
			           text, word),
			    at);
	}
	DeviceUpdated(*this, index + 1);
}
