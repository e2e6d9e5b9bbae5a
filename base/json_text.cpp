#include "base/json_text.h"

#include <charconv>
#include <cmath>

#include "base/utf8.h"

void JSON_TEXT::Int(std::int64_t value)
{
	char buf[24];
	out_.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void JSON_TEXT::Unsigned(std::uint64_t value)
{
	char buf[24];
	out_.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void JSON_TEXT::Double(double value)
{
	if(!std::isfinite(value)) {
		Null();
		return;
	}
	char buf[40];
	char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
	out_.append(buf, end);
	// A whole number keeps a fraction, so that it reads back as a floating-point number.
	if(std::string_view(buf, static_cast<size_t>(end - buf)).find_first_of(".e") == std::string_view::npos)
		out_ += ".0";
}

void JSON_TEXT::String(std::string_view value)
{
	if(!IsValidUtf8(value)) {
		// Rare: replaced as the tree's writer replaces it (one U+FFFD per broken sequence).
		out_ += nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
		return;
	}
	static constexpr char kHex[] = "0123456789abcdef";
	out_ += '"';
	size_t plain = 0; // start of the run of bytes that need no escape
	for(size_t i = 0; i < value.size(); i++) {
		auto c = static_cast<unsigned char>(value[i]);
		if(c >= 0x20 && c != '"' && c != '\\')
			continue;
		out_.append(value.data() + plain, i - plain);
		plain = i + 1;
		out_ += '\\';
		switch(c) {
		case '"': out_ += '"'; break;
		case '\\': out_ += '\\'; break;
		case '\b': out_ += 'b'; break;
		case '\f': out_ += 'f'; break;
		case '\n': out_ += 'n'; break;
		case '\r': out_ += 'r'; break;
		case '\t': out_ += 't'; break;
		default:
			out_ += "u00";
			out_ += kHex[c >> 4];
			out_ += kHex[c & 15];
		}
	}
	out_.append(value.data() + plain, value.size() - plain);
	out_ += '"';
}
