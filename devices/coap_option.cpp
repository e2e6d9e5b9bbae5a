#include "devices/coap_option.h"

#include <cstring>

namespace {

// Reads the extension of one nibble at `pos`; false when it runs past the end or the
// nibble is the reserved 15.
bool ReadExtension(std::string_view data, std::size_t& pos, unsigned nibble, std::uint32_t& value)
{
	const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
	if(nibble < 13) {
		value = nibble;
		return true;
	}
	if(nibble == 13) {
		if(pos + 1 > data.size())
			return false;
		value = p[pos] + 13u;
		pos += 1;
		return true;
	}
	if(nibble == 14) {
		if(pos + 2 > data.size())
			return false;
		value = (p[pos] << 8 | p[pos + 1]) + 269u;
		pos += 2;
		return true;
	}
	return false;
}

} // namespace

namespace {

// Appends what `write` puts into a buffer of `size` bytes at the end of `out`.
template <class WRITE>
void Append(std::string& out, std::size_t size, WRITE write)
{
	const std::size_t at = out.size();
	out.resize(at + size);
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
	Append(out, CoapOptionSize(number - previous, CoapUintSize(value)),
	       [&](char* at) { CoapWriteOption(at, previous, number, value); });
	return number;
}

std::size_t CoapReadOption(std::string_view data, std::size_t pos, COAP_OPTION& option)
{
	if(pos >= data.size())
		return 0;
	unsigned head = static_cast<std::uint8_t>(data[pos++]);
	std::uint32_t delta = 0;
	std::uint32_t length = 0;
	if(!ReadExtension(data, pos, head >> 4, delta) || !ReadExtension(data, pos, head & 15, length))
		return 0;
	// A value cut short by the end of the datagram is a truncated message, not a shorter
	// option (RFC 7252 section 3: a message must be processed as a whole or rejected).
	if(length > data.size() - pos)
		return 0;
	option.Number += delta;
	option.Value = data.substr(pos, length);
	return pos + length;
}

std::uint64_t CoapUintValue(std::string_view value)
{
	std::uint64_t v = 0;
	for(char c : value)
		v = v << 8 | static_cast<std::uint8_t>(c);
	return v;
}
