// Link-format and other key=value texts from devices are laid out for display: never crash,
// keep the text, and break lines only outside quotes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text_utils.h"
#include "pretty_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	const std::string pretty = PrettyKeyValues(text);
	CheckSameText(text, pretty);
	// A text without quotes, "=", ";" and "," comes out unchanged.
	if(text.find_first_of("\"=;,") == std::string_view::npos && pretty != text)
		std::abort();
	return 0;
}
