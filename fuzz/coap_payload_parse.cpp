// CoapParsePayload on arbitrary payloads of every parsed content format (the first byte
// picks the format). The scanners must stay inside their input, give the same entries
// twice, and keep the nesting bookkeeping within what the text can open.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "coap/coap_msg.h"
#include "coap/coap_payload.h"

namespace {

class FIXED_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override { return 1'800'000'000; }
	LOCAL_TIME LocalNow() const override { return LOCAL_TIME(); }
	std::int64_t MonotonicMs() const override { return 0; }
};

constexpr int kFormats[] = {kFmtText, kFmtLinkFormat, kFmtSenmlXml, kFmtJson, kFmtSenmlJson, kFmtXml};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size == 0)
		return 0;
	FIXED_CLOCK clock;
	COAP_MSG msg;
	msg.Format = kFormats[data[0] % std::size(kFormats)];
	msg.Payload.assign(reinterpret_cast<const char*>(data + 1), size - 1);
	std::vector<COAP_RESOURCE> first, second;
	CoapParsePayload(msg, first, clock);
	CoapParsePayload(msg, second, clock);
	if(first != second)
		std::abort();

	std::string_view text(msg.Payload);
	text = text.substr(0, text.find('\0'));
	if(msg.Format == kFmtText && (first.size() != 1 || first[0].Interface != text))
		std::abort();
	if(msg.Format == kFmtLinkFormat && first.empty() != text.empty())
		std::abort();
	// Every record sits at a depth that the opening brackets of the text can reach, and
	// only records that start an object or element come without a split before them.
	auto opens = static_cast<std::int32_t>(
	    std::count(text.begin(), text.end(), msg.Format == kFmtJson || msg.Format == kFmtSenmlJson ? '{' : '<'));
	for(const COAP_RESOURCE& r : first)
		if(r.Level < 0 || r.Level > opens || r.Index < 0 || r.Index > opens)
			std::abort();
	return 0;
}
