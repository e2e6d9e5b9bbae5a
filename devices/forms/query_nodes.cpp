#include "devices/forms/query_nodes.h"

#include "coap/coap_msg.h"
#include "coap/coap_option.h"
#include "coap/coap_payload.h"
#include "coap/ipso_name.h"

namespace {

std::string Shown(const COAP_RESOURCE& resource, bool useIpso)
{
	if(!useIpso)
		return resource.Path;
	std::string named = ReplaceIpsoIds(resource.Path);
	return named.empty() ? resource.Path : named;
}

// The Uri-Query of a datagram that decodes, the options joined by "&" (the decoder keeps
// no query).
std::string UriQueryOf(std::string_view datagram)
{
	std::string query;
	COAP_OPTION option;
	size_t pos = 4 + (static_cast<std::uint8_t>(datagram[0]) & 0x0F);
	while(pos > 0 && pos < datagram.size() && static_cast<std::uint8_t>(datagram[pos]) != 0xFF) {
		pos = CoapReadOption(datagram, pos, option);
		if(pos > 0 && option.Number == kOptUriQuery)
			query += (query.empty() ? "" : "&") + std::string(option.Value);
	}
	return query;
}

} // namespace

std::vector<std::string> QueryChoices(const std::vector<COAP_RESOURCE>& resources, bool useIpso)
{
	std::vector<std::string> choices;
	choices.reserve(resources.size());
	for(const COAP_RESOURCE& r : resources)
		choices.push_back(Shown(r, useIpso));
	return choices;
}

std::string QueryPath(const std::string& node, const std::vector<COAP_RESOURCE>& resources, bool useIpso)
{
	if(useIpso)
		for(const COAP_RESOURCE& r : resources)
			if(Shown(r, true) == node)
				return r.Path;
	return node;
}

bool AnswersQuery(const std::string& lastRequest, const std::string& path, const std::string& filter)
{
	COAP_MSG sent;
	if(!CoapDecode(sent, lastRequest))
		return false;
	// The request as the device builds it, encoded and read back, so that both paths are in
	// the same form ("a/b" and "/a/b" are the same request).
	COAP_MSG built, asked;
	built.Init(kCoapCon, kCoapGet, 0, path.empty() ? nullptr : path.c_str());
	if(!CoapDecode(asked, CoapEncode(built)))
		return false;
	return sent.Code == kCoapGet && sent.UriPath == asked.UriPath && UriQueryOf(lastRequest) == filter;
}
