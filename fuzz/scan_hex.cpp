// Row keys are read with ScanHex: the count must cover exactly the leading hex digits and
// the value must equal the last 16 of them.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text_utils.h"

static bool IsHex(char c)
{
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::uint32_t count = 0;
	const std::uint64_t value = ScanHex(text, &count);
	if(count > size || (count < size && IsHex(text[count])))
		std::abort();
	for(std::uint32_t i = 0; i < count; ++i)
		if(!IsHex(text[i]))
			std::abort();
	const std::uint32_t tail = count > 16 ? 16 : count;
	if(ScanHex(text.substr(count - tail, tail)) != value)
		std::abort();
	return 0;
}
