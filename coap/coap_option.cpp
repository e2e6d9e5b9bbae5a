/*
 * Appends options to a string by growing it to the exact encoded size, then letting the header's
 * raw writers fill the new bytes.
 */
#include "coap/coap_option.h"

#include <cstring>

namespace {

// Appends what `write` puts into a buffer of `size` bytes at the end of `out`.
template <class WRITE>
void Append(std::string& out, std::size_t size, WRITE write)
{
	const std::size_t at = out.size();
	out.resize(at + size);
	// The pointer is taken after the resize, which may move the buffer.
	write(out.data() + at);
}

} // namespace

std::uint32_t CoapPutOption(std::string& out, std::uint32_t previous, std::uint32_t number, std::string_view value)
{
	Append(out, CoapOptionSize(number - previous, value.size()),
	       [&](char* at) { CoapWriteOption(at, previous, number, value); });
	return number;
}

std::uint32_t CoapPutOption(std::string& out, std::uint32_t previous, std::uint32_t number, std::uint32_t value)
{
	// Value 300 for option 14 after option 12 takes 3 bytes: 22 01 2C.
	Append(out, CoapOptionSize(number - previous, CoapUintSize(value)),
	       [&](char* at) { CoapWriteOption(at, previous, number, value); });
	return number;
}

std::uint64_t CoapUintValue(std::string_view value)
{
	std::uint64_t v = 0;
	// Bytes 01 2C give 1 * 256 + 44 = 300; an empty value gives 0.
	for(char c : value)
		v = v << 8 | static_cast<std::uint8_t>(c);
	return v;
}
