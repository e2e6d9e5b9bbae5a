#include "devices/coap_option.h"

#include <cstring>

namespace {

// Splits a delta or length into its nibble and extension bytes (RFC 7252 section 3.1).
int NibbleOf(std::uint32_t v)
{
	return v < 13 ? static_cast<int>(v) : v < 269 ? 13 : 14;
}

char* PutExtension(char* out, std::uint32_t v)
{
	if(v >= 269) {
		v -= 269;
		*out++ = static_cast<char>(v >> 8);
		*out++ = static_cast<char>(v);
	}
	else if(v >= 13)
		*out++ = static_cast<char>(v - 13);
	return out;
}

char* PutHeader(char* out, std::uint32_t delta, std::uint32_t length)
{
	*out++ = static_cast<char>(NibbleOf(delta) << 4 | NibbleOf(length));
	out = PutExtension(out, delta);
	return PutExtension(out, length);
}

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

char* CoapWriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::string_view value)
{
	out = PutHeader(out, number - previous, static_cast<std::uint32_t>(value.size()));
	if(!value.empty())
		std::memcpy(out, value.data(), value.size());
	return out + value.size();
}

char* CoapWriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::uint32_t value)
{
	const std::size_t n = CoapUintSize(value);
	out = PutHeader(out, number - previous, static_cast<std::uint32_t>(n));
	for(std::size_t i = 0; i < n; i++)
		*out++ = static_cast<char>(value >> (8 * (n - 1 - i)));
	return out;
}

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
