#include "base/utf8.h"

size_t Utf8SequenceLength(std::string_view text, size_t i)
{
	const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
	const unsigned char b0 = byte(i);
	if(b0 < 0x80)
		return 1;
	size_t len;
	unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte (RFC 3629 section 4)
	if(b0 >= 0xC2 && b0 <= 0xDF)
		len = 2;
	else if(b0 >= 0xE0 && b0 <= 0xEF) {
		len = 3;
		if(b0 == 0xE0)
			lo = 0xA0;
		if(b0 == 0xED)
			hi = 0x9F;
	}
	else if(b0 >= 0xF0 && b0 <= 0xF4) {
		len = 4;
		if(b0 == 0xF0)
			lo = 0x90;
		if(b0 == 0xF4)
			hi = 0x8F;
	}
	else
		return 0;
	if(i + len > text.size())
		return 0;
	if(byte(i + 1) < lo || byte(i + 1) > hi)
		return 0;
	for(size_t k = 2; k < len; k++)
		if((byte(i + k) & 0xC0) != 0x80)
			return 0;
	return len;
}

bool IsValidUtf8(std::string_view text)
{
	for(size_t i = 0; i < text.size();) {
		size_t n = Utf8SequenceLength(text, i);
		if(n == 0)
			return false;
		i += n;
	}
	return true;
}

std::string SanitizeUtf8(std::string_view text)
{
	std::string out;
	out.reserve(text.size());
	for(size_t i = 0; i < text.size();) {
		size_t n = Utf8SequenceLength(text, i);
		if(n == 0) {
			out += "\xEF\xBF\xBD";
			i++;
		}
		else {
			out.append(text.substr(i, n));
			i += n;
		}
	}
	return out;
}

std::string CutText(std::string_view text, size_t maxBytes)
{
	static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
	if(text.size() <= maxBytes)
		return std::string(text);
	size_t cut = maxBytes > kEllipsis.size() ? maxBytes - kEllipsis.size() : 0;
	// Back over the continuation bytes of the character the cut falls into; at most three,
	// so that text which is not UTF-8 at all is still cut near the limit.
	for(int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; back++)
		cut--;
	return std::string(text.substr(0, cut)).append(kEllipsis);
}
