#pragma once

// The payload formats devices speak, read into a flat list of entries: CoRE link-format
// (RFC 6690), plain text, JSON and SenML+JSON (RFC 8428, also with IPSO/LwM2M ids as
// keys, as gateways send them), XML and SenML+XML. The parsers never fail: bytes that fit
// no rule are skipped, an unknown content format yields no entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "coap/ipso_name.h"

struct COAP_MSG;

// COAP_CONTENT_FORMATS: the content formats the system uses (RFC 7252 section 12.3
// registry). A negative number stands for the format of the control's last answer.
enum COAP_CONTENT_FORMATS : int {
	kFmtText = 0,
	kFmtLinkFormat = 40,
	kFmtXml = 41,
	kFmtOctetStream = 42,
	kFmtExi = 47,
	kFmtJson = 50,
	kFmtCbor = 60,
	kFmtSenmlJson = 110,
	kFmtSensmlJson = 111,
	kFmtSenmlXml = 310,
	kFmtSensmlXml = 311,
};

// One parsed entry: a link of a link-format list, a SenML record, or an IPSO object or
// resource of a JSON or XML tree.
struct COAP_RESOURCE {
	std::string Name;               // "rt" or SenML "n", after the base name
	std::string Path;               // link target, percent-decoded
	std::string Interface;          // "if"; the whole payload of a text payload
	std::string Unit;               // SenML "u"
	std::string Value;              // the value as text
	std::int32_t ValueKind = 0;     // kValueNone, kValueNumber, kValueString, kValueBool
	std::int32_t ContentFormat = 0; // link-format "ct"
	std::int32_t ObjectId = 0;      // IPSO object id the entry belongs to, 0 none
	std::int32_t ResourceId = 0;    // IPSO resource id, 0 none
	std::uint64_t UpdateTime = 0;   // SenML "ut"
	std::int64_t Time = 0;          // SenML "t"/"bt" or IPSO timestamp 5518, seconds
	bool Observable = false;        // link-format "obs"
	std::int32_t Level = 0;         // nesting depth of its JSON object / SenML record, 1 outermost
	std::int32_t Index = 0;         // 1-based position among siblings in a list, 0 none

	bool operator==(const COAP_RESOURCE&) const = default;
};

inline constexpr std::int32_t kValueNone = 0;
inline constexpr std::int32_t kValueNumber = 1;
inline constexpr std::int32_t kValueString = 2;
inline constexpr std::int32_t kValueBool = 3;

// CoapParsePayload empties `out` and reads the message's payload (as text up to its first
// zero byte) by its Format: 0 one entry holding the text in Interface, 40 link-format,
// 41 and 310 XML, 50 JSON, 110 SenML+JSON; any other format gives no entry. `clock`
// gives the present time for SenML relative times.
void CoapParsePayload(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock = SystemClock());

// The single parsers append to `out`.
void CoapParseLinkFormat(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock = SystemClock());
void CoapParseJson(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, bool senml,
                   const CLOCK& clock = SystemClock());
void CoapParseXml(const COAP_MSG& msg, std::vector<COAP_RESOURCE>& out, const CLOCK& clock = SystemClock());

// CoapSetResourceKey applies one key/value pair ("n", "v", "bt", "obs" ...) to `entry`
// and to the record of base values `base` (may be null). With `numericLabels` the SenML
// CBOR labels ("0" name, "2" value, ...) count as their keys.
void CoapSetResourceKey(COAP_RESOURCE& entry, std::string_view key, std::string_view value, COAP_RESOURCE* base,
                        bool numericLabels, const CLOCK& clock = SystemClock());

// The IPSO id classes: objects 3000-3999 and 15000-15999; resources 5000-5999 without the
// ids that carry no control value.
bool IsIpsoObjectId(std::int64_t id);
bool IsIpsoResourceId(std::int64_t id);
inline constexpr std::int64_t kIpsoTimestamp = 5518;
