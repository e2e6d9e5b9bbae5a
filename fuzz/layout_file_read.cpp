// The window-layout file is read at every start and may be damaged or edited: reading any
// text must never crash, what it read must write and read back to the same document, and
// every placement slot's stream must decode without reading past its end and encode back
// to the same stream.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/window_layout.h"
#include "base/json_tree.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	Json in;
	if(!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), in))
		return 0;
	WINDOW_LAYOUT layout;
	if(!LoadFromJson(layout, in))
		return 0;
	const std::string written = DumpJson(StoreAsJson(layout));
	Json back;
	Check(ParseJson(written, back));
	WINDOW_LAYOUT again;
	Check(LoadFromJson(again, back));
	Check(again.texts == layout.texts);
	Check(DumpJson(StoreAsJson(again)) == written);

	for(const std::string& text : layout.texts) {
		// A buffer of its own exact size, so that a read past the end shows.
		std::unique_ptr<char[]> exact(new char[text.size()]);
		std::copy(text.begin(), text.end(), exact.get());
		std::string bytes;
		if(DecodePlacement(std::string_view(exact.get(), text.size()), bytes))
			Check(bytes.size() <= text.size() &&
			      EncodePlacement(bytes) == text.substr(0, EncodePlacement(bytes).size()));
	}
	return 0;
}
