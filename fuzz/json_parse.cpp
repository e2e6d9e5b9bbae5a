// Configuration and export files are JSON read from disk: parsing must never crash, and
// whatever parses must print and parse again to the same value.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_io.h"
#include "base/json_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	Json value;
	if(!ParseJson(text, value))
		return 0;
	Json again;
	if(!ParseJson(DumpJson(value), again) || again != value)
		std::abort();
	return 0;
}
