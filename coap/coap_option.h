#pragma once

// The option field of a CoAP message (RFC 7252 section 3.1): a delta to the previous
// option number and a value length, each held in a nibble and extended by one or two bytes.
//
//     0   1   2   3   4   5   6   7
//   +---------------+---------------+
//   | Option Delta  | Option Length |   1 byte
//   +---------------+---------------+
//   /         Option Delta          /   0-2 bytes
//   +-------------------------------+
//   /         Option Length         /   0-2 bytes
//   +-------------------------------+
//   /         Option Value          /   0 or more bytes
//   +-------------------------------+

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The largest delta or length that the two-byte extension can carry (269 + 0xFFFF).
inline constexpr std::uint32_t kCoapMaxOptionExt = 269 + 0xFFFF;

// CoapOptionSize gives the bytes one option takes: its header with both extensions and its
// value of `length` bytes.
[[nodiscard]] inline std::size_t CoapOptionSize(std::uint32_t delta, std::size_t length)
{
	return 1 + (delta >= 269 ? 2 : delta >= 13 ? 1 : 0) + (length >= 269 ? 2 : length >= 13 ? 1 : 0) + length;
}
// The bytes of an unsigned option value in its fewest bytes.
[[nodiscard]] inline std::size_t CoapUintSize(std::uint32_t value)
{
	return value == 0 ? 0 : value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x1000000 ? 3 : 4;
}

// CoapWriteOptionHeader writes the header of one option, its delta and value length with
// their extension bytes, and returns the position after it.
inline char* CoapWriteOptionHeader(char* out, std::uint32_t delta, std::uint32_t length)
{
	if(delta < 13 && length < 13) {
		*out++ = static_cast<char>(delta << 4 | length);
		return out;
	}
	auto nibble = [](std::uint32_t v) { return v < 13 ? v : v < 269 ? 13u : 14u; };
	auto extension = [&out](std::uint32_t v) {
		if(v >= 269) {
			v -= 269;
			*out++ = static_cast<char>(v >> 8);
			*out++ = static_cast<char>(v);
		}
		else if(v >= 13)
			*out++ = static_cast<char>(v - 13);
	};
	*out++ = static_cast<char>(nibble(delta) << 4 | nibble(length));
	extension(delta);
	extension(length);
	return out;
}

// CoapWriteOption writes one option straight into a datagram buffer at `out`, which must
// have room for CoapOptionSize bytes, and returns the position after it; the rules are
// those of CoapPutOption.
inline char* CoapWriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::string_view value)
{
	out = CoapWriteOptionHeader(out, number - previous, static_cast<std::uint32_t>(value.size()));
	if(!value.empty())
		std::memcpy(out, value.data(), value.size());
	return out + value.size();
}
inline char* CoapWriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::uint32_t value)
{
	const std::size_t n = CoapUintSize(value);
	out = CoapWriteOptionHeader(out, number - previous, static_cast<std::uint32_t>(n));
	switch(n) {
	case 4: *out++ = static_cast<char>(value >> 24); [[fallthrough]];
	case 3: *out++ = static_cast<char>(value >> 16); [[fallthrough]];
	case 2: *out++ = static_cast<char>(value >> 8); [[fallthrough]];
	case 1: *out++ = static_cast<char>(value); break;
	default: break;
	}
	return out;
}

// CoapPutOption appends one option with a byte-string value to `out` and returns `number`,
// the caller's running option number for the next call (0 before the first option).
// `number` must not be below `previous`, and the value must not exceed kCoapMaxOptionExt
// bytes; CoapEncode checks both before it calls this.
std::uint32_t CoapPutOption(std::string& out, std::uint32_t previous, std::uint32_t number, std::string_view value);

// The same with an unsigned value in the fewest bytes, high byte first (RFC 7252
// section 3.2, "uint"): 0 is an empty value.
std::uint32_t CoapPutOption(std::string& out, std::uint32_t previous, std::uint32_t number, std::uint32_t value);

// One option read back by CoapReadOption.
struct COAP_OPTION {
	std::uint64_t Number = 0; // the running option number after this option
	std::string_view Value;   // the value bytes, inside the datagram
};

// Reads the extension of one nibble at `pos`; false when it runs past the end or the
// nibble is the reserved 15.
inline bool CoapReadExtension(std::string_view data, std::size_t& pos, unsigned nibble, std::uint32_t& value)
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

// CoapReadOption reads the option starting at `pos` of `data`, adding its delta to
// `option.Number`. It returns the position after the option, or 0 when the option is
// malformed: a nibble 15 (reserved, or the payload marker's pattern in a delta), or an
// extension or value that runs past the end of the datagram.
[[nodiscard]] inline std::size_t CoapReadOption(std::string_view data, std::size_t pos, COAP_OPTION& option)
{
	if(pos >= data.size())
		return 0;
	unsigned head = static_cast<std::uint8_t>(data[pos++]);
	std::uint32_t delta = 0;
	std::uint32_t length = 0;
	if(!CoapReadExtension(data, pos, head >> 4, delta) || !CoapReadExtension(data, pos, head & 15, length))
		return 0;
	// A value cut short by the end of the datagram is a truncated message, not a shorter
	// option (RFC 7252 section 3: a message must be processed as a whole or rejected).
	if(length > data.size() - pos)
		return 0;
	option.Number += delta;
	option.Value = data.substr(pos, length);
	return pos + length;
}

// CoapUintValue reads an option value as an unsigned integer, high byte first; of a value
// longer than 8 bytes the low 64 bits.
std::uint64_t CoapUintValue(std::string_view value);
