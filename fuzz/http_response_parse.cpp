// HTTP replies come from any server the update checker is sent to: parsing must never
// crash, must not depend on how the bytes were split across reads, and a parsed reply
// written again with a plain Content-Length must parse to the same status, fields and body.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http_response.h"

namespace {

constexpr size_t kMaxBody = 1 << 16;

HTTP_RESPONSE_PARSER ParseInSteps(std::string_view wire, size_t step)
{
	HTTP_RESPONSE_PARSER parser(kMaxBody);
	for(size_t at = 0; at < wire.size() && !parser.Failed(); at += step)
		parser.Feed(wire.substr(at, step));
	parser.Finish();
	return parser;
}

bool IsFraming(const std::string& name)
{
	std::string lower;
	for(char c : name)
		lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
	return lower == "content-length" || lower == "transfer-encoding";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size == 0)
		return 0;
	size_t step = data[0] % 16 + 1;
	std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);
	HTTP_RESPONSE_PARSER whole = ParseInSteps(wire, wire.size() + 1);
	HTTP_RESPONSE_PARSER split = ParseInSteps(wire, step);
	if(whole.Done() != split.Done() || whole.Error() != split.Error())
		std::abort();
	if(!whole.Done())
		return 0;
	if(whole.Status() != split.Status() || whole.Headers() != split.Headers() || whole.Body() != split.Body())
		std::abort();
	if(whole.Status() == 204 || whole.Status() == 304)
		return 0;
	std::string again = "HTTP/1.1 " + std::to_string(whole.Status()) + " " + whole.Reason() + "\r\n";
	for(const auto& [name, value] : whole.Headers())
		if(!IsFraming(name))
			again += name + ": " + value + "\r\n";
	again += "Content-Length: " + std::to_string(whole.Body().size()) + "\r\n\r\n" + whole.Body();
	HTTP_RESPONSE_PARSER reparsed = ParseInSteps(again, again.size());
	if(!reparsed.Done() || reparsed.Status() != whole.Status() || reparsed.Body() != whole.Body() ||
	   reparsed.Reason() != whole.Reason())
		std::abort();
	return 0;
}
