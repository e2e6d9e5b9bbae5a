#include "base/hex.h"

std::string ToHex(std::string_view bytes)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	out.reserve(bytes.size() * 2);
	for(unsigned char c : bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

static int HexValue(char c)
{
	if(c >= '0' && c <= '9')
		return c - '0';
	if(c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if(c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

std::string FromHexLenient(std::string_view text)
{
	std::string out;
	int high = -1;
	for(char c : text) {
		int v = HexValue(c);
		if(v < 0)
			continue;
		if(high < 0)
			high = v;
		else {
			out += static_cast<char>(high << 4 | v);
			high = -1;
		}
	}
	return out;
}
