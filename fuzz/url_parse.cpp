// Update addresses come from the settings and the catalogue, and every redirect's Location
// from the server. Parsing and resolving must never crash; an address that parses has a
// host, a port in range, a target starting with "/" and no blank or control character, and
// written out it parses to the same address. A resolved Location obeys the same rules.
// Input: the base address, a line feed, the Location.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

bool Clean(const std::string& text)
{
	for(char c : text)
		if(static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
			return false;
	return true;
}

void CheckUrl(const HTTP_URL& url)
{
	Check(!url.host.empty() && url.port >= 1 && url.port <= 65535);
	Check(!url.target.empty() && url.target.front() == '/');
	Check(Clean(url.host) && Clean(url.target));
	HTTP_URL again;
	std::string error;
	Check(HTTP_URL::Parse(url.ToString(), again, error));
	Check(again.https == url.https && again.host == url.host && again.port == url.port && again.target == url.target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view input(reinterpret_cast<const char*>(data), size);
	const size_t split = input.find('\n');
	std::string_view base = input.substr(0, split);
	std::string_view location = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

	HTTP_URL url;
	std::string error;
	if(!HTTP_URL::Parse(base, url, error)) {
		Check(!error.empty());
		return 0;
	}
	CheckUrl(url);
	HTTP_URL next;
	if(url.Resolve(location, next, error))
		CheckUrl(next);
	else
		Check(!error.empty());
	return 0;
}
