// XML payloads from devices are laid out for display: never crash, keep the text, keep the
// output bounded.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text_utils.h"
#include "pretty_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	const std::string pretty = PrettyXml(text);
	CheckSameText(text, pretty);
	if(pretty.size() > size * (2 * (1 + 4 * kMaxPrettyDepth) + 1))
		std::abort();
	return 0;
}
