// JSON payloads from devices are laid out for display: never crash, keep the text, keep
// the output bounded, and what parsed before must parse to the same value after.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_tree.h"
#include "base/text_utils.h"
#include "base/json_io.h"
#include "pretty_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	const std::string pretty = PrettyJson(text);
	CheckSameText(text, pretty);
	// Per character at most two line breaks with capped indentation and ": ".
	if(pretty.size() > size * (2 * (1 + 4 * kMaxPrettyDepth) + 2))
		std::abort();
	Json before;
	if(!ParseJson(text, before))
		return 0;
	Json after;
	if(!ParseJson(pretty, after) || after != before)
		std::abort();
	return 0;
}
