/*
 * Converts between binary data and Base64 text and wraps or locates that text between PEM begin
 * and end lines. PemArmour encodes through Base64Encode, while PemFind just reports positions: the
 * caller cuts out the body and passes it to Base64Decode itself.
 */
#include "security/pki/pem.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, with -1 for a character outside it.
int Base64Value(char c)
{
	if(c >= 'A' && c <= 'Z')
		return c - 'A';
	if(c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if(c >= '0' && c <= '9')
		return c - '0' + 52;
	if(c == '+')
		return 62;
	if(c == '/')
		return 63;
	return -1;
}

} // namespace

std::string Base64Encode(std::string_view bytes)
{
	std::string out;
	// Four characters for each started group of three bytes: 4 bytes reserve 8.
	out.reserve((bytes.size() + 2) / 3 * 4);
	std::size_t i = 0;
	for(; i + 3 <= bytes.size(); i += 3) {
		std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
		                  static_cast<std::uint8_t>(bytes[i + 2]);
		for(int s = 18; s >= 0; s -= 6)
			out += kAlphabet[v >> s & 63];
	}
	std::size_t rest = bytes.size() - i;
	if(rest) {
		// The one or two left-over bytes sit at the top of the 24-bit group, so the shifts match
		// the full case. The single byte 'M' (0x4D) gives "TQ==".
		std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
		if(rest == 2)
			v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
		out += kAlphabet[v >> 18 & 63];
		out += kAlphabet[v >> 12 & 63];
		out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
		out += '=';
	}
	return out;
}

// Output is appended group by group, so out may hold a decoded prefix when this returns false.
bool Base64Decode(std::string_view text, std::string& out)
{
	out.clear();
	std::uint32_t acc = 0;
	int count = 0, padding = 0;
	for(char c : text) {
		if(c == ' ' || c == '\t' || c == '\r' || c == '\n')
			continue;
		if(c == '=') {
			++padding;
			continue;
		}
		int v = Base64Value(c);
		// Once a '=' has been seen, just white space and further '=' may follow.
		if(v < 0 || padding)
			return false;
		acc = acc << 6 | static_cast<std::uint32_t>(v);
		if(++count == 4) {
			out += static_cast<char>(acc >> 16);
			out += static_cast<char>(acc >> 8);
			out += static_cast<char>(acc);
			acc = 0;
			count = 0;
		}
	}
	if(count == 0)
		return padding == 0;
	// A single left-over character carries 6 bits, less than a byte. Two need "==" and three need
	// "=" to complete the group.
	if(count == 1 || count + padding != 4)
		return false;
	if(count == 2) {
		// Two characters hold 12 bits, so the byte is the upper 8; three hold 18 bits, hence the
		// shifts by 10 and 2 below.
		out += static_cast<char>(acc >> 4);
	}
	else {
		out += static_cast<char>(acc >> 10);
		out += static_cast<char>(acc >> 2);
	}
	return true;
}

std::string PemArmour(std::string_view label, std::string_view der)
{
	std::string b64 = Base64Encode(der);
	std::string out = "-----BEGIN " + std::string(label) + "-----\r\n";
	for(std::size_t i = 0; i < b64.size(); i += 64)
		out += b64.substr(i, 64) + "\r\n";
	out += "-----END " + std::string(label) + "-----\r\n";
	return out;
}

PEM_BLOCK PemFind(std::string_view text, std::string_view label, std::size_t from)
{
	PEM_BLOCK block;
	std::string beginLine = "-----BEGIN " + std::string(label) + "-----";
	std::string endLine = "-----END " + std::string(label) + "-----";
	std::size_t at = text.find(beginLine, from);
	if(at == std::string_view::npos)
		return block;
	block.found = true;
	block.begin = at;
	std::size_t lineEnd = text.find('\n', at + beginLine.size());
	// A begin line that ends the text without a line break gets an empty body at the text's end.
	block.bodyBegin = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
	std::size_t endAt = text.find(endLine, block.bodyBegin);
	if(endAt == std::string_view::npos) {
		// found stays true without an end line; the body then runs to the end of the text.
		block.bodyEnd = block.end = text.size();
	}
	else {
		block.bodyEnd = endAt;
		block.end = endAt + endLine.size();
	}
	return block;
}
