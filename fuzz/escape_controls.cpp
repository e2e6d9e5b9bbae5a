// Outside text made fit for the event log: whatever the bytes, the result is well-formed
// UTF-8 with no control character but TAB, CR and LF, text that needs nothing stays as it
// is, and the quick check of a line agrees with the full escape.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text_utils.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	const std::string escaped = EscapeControls(text);
	std::string store;
	if(WithControlsEscaped(text, store) != escaped)
		std::abort();
	if(!IsValidUtf8(escaped))
		std::abort();
	for(const char c : escaped) {
		const auto u = static_cast<unsigned char>(c);
		if((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7f)
			std::abort();
	}
	if(EscapeControls(escaped) != escaped)
		std::abort();
	return 0;
}
