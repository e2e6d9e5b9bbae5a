#include "base/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

JSON_TEXT::JSON_TEXT(SINK sink, size_t piece) : sink_(std::move(sink)), piece_(piece)
{
	Grow(piece + piece / 2);
}

void JSON_TEXT::Grow(size_t more)
{
	size_t cap = std::max({cap_ * 2, len_ + more, size_t{256}});
	auto buf = std::make_unique_for_overwrite<char[]>(cap);
	if(len_ > 0)
		std::memcpy(buf.get(), buf_.get(), len_);
	buf_ = std::move(buf);
	cap_ = cap;
}

std::string JSON_TEXT::Take()
{
	std::string text(View());
	len_ = 0;
	return text;
}

bool JSON_TEXT::Flush()
{
	if(!sink_)
		return true;
	if(!failed_ && len_ > 0)
		failed_ = !sink_(View());
	len_ = 0; // the buffer is kept for the next piece
	return !failed_;
}

void JSON_TEXT::Int(std::int64_t value)
{
	if(cap_ - len_ < 24)
		Grow(24);
	len_ = static_cast<size_t>(std::to_chars(buf_.get() + len_, buf_.get() + cap_, value).ptr - buf_.get());
}

void JSON_TEXT::Unsigned(std::uint64_t value)
{
	if(cap_ - len_ < 24)
		Grow(24);
	len_ = static_cast<size_t>(std::to_chars(buf_.get() + len_, buf_.get() + cap_, value).ptr - buf_.get());
}

void JSON_TEXT::Double(double value)
{
	if(!std::isfinite(value)) {
		Null();
		return;
	}
	if(cap_ - len_ < 40)
		Grow(40);
	char* begin = buf_.get() + len_;
	char* end = std::to_chars(begin, buf_.get() + cap_, value).ptr;
	len_ = static_cast<size_t>(end - buf_.get());
	// A whole number keeps a fraction, so that it reads back as a floating-point number.
	if(std::string_view(begin, static_cast<size_t>(end - begin)).find_first_of(".e") == std::string_view::npos)
		Raw(".0");
}

namespace {

// The bytes a string may hold as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlainBytes = [] {
	std::array<bool, 256> plain{};
	for(int c = 0x20; c < 0x80; c++)
		plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
	return plain;
}();

bool IsPlain(char c)
{
	return kPlainBytes[static_cast<unsigned char>(c)];
}

} // namespace

void JSON_TEXT::Key(const char* key)
{
	size_t n = 0;
	while(IsPlain(key[n]))
		n++;
	if(key[n] != '\0')
		String(key); // a key that needs escapes
	else
		Quoted(std::string_view(key, n));
	Raw(": ");
}

void JSON_TEXT::Quoted(std::string_view plain)
{
	if(plain.size() + 2 > cap_ - len_)
		Grow(plain.size() + 2);
	char* p = buf_.get() + len_;
	p[0] = '"';
	if(!plain.empty())
		std::memcpy(p + 1, plain.data(), plain.size());
	p[plain.size() + 1] = '"';
	len_ += plain.size() + 2;
}

void JSON_TEXT::String(std::string_view value)
{
	// Most texts (keys, names, nodes) are plain ASCII that needs no escape: one pass, one copy.
	size_t i = 0;
	while(i < value.size() && IsPlain(value[i]))
		i++;
	if(i < value.size()) {
		EscapedString(value, i);
		return;
	}
	Quoted(value);
}

// `value` from byte `plain` on may need escapes or hold UTF-8 (the bytes before are plain).
void JSON_TEXT::EscapedString(std::string_view value, size_t plain)
{
	if(!IsValidUtf8(value.substr(plain))) {
		// Rare: replaced as the tree's writer replaces it (one U+FFFD per broken sequence).
		Raw(nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
		return;
	}
	static constexpr char kHex[] = "0123456789abcdef";
	Raw('"');
	Raw(value.substr(0, plain));
	for(size_t i = plain; i < value.size(); i++) {
		auto c = static_cast<unsigned char>(value[i]);
		if(c >= 0x20 && c != '"' && c != '\\')
			continue;
		Raw(value.substr(plain, i - plain));
		plain = i + 1;
		Raw('\\');
		switch(c) {
		case '"': Raw('"'); break;
		case '\\': Raw('\\'); break;
		case '\b': Raw('b'); break;
		case '\f': Raw('f'); break;
		case '\n': Raw('n'); break;
		case '\r': Raw('r'); break;
		case '\t': Raw('t'); break;
		default: {
			const char escape[] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
			Raw(std::string_view(escape, sizeof escape));
		}
		}
	}
	Raw(value.substr(plain));
	Raw('"');
}

void JSON_TEXT::Tree(const nlohmann::ordered_json& value, int depth, bool oneLine)
{
	switch(value.type()) {
	case nlohmann::json::value_t::object: {
		Raw('{');
		bool any = false;
		for(auto it = value.begin(); it != value.end(); ++it) {
			Next(any, depth, oneLine);
			Key(it.key());
			Tree(it.value(), depth + 1, oneLine);
			any = true;
		}
		Close('}', any, depth, oneLine);
		break;
	}
	case nlohmann::json::value_t::array: {
		Raw('[');
		bool any = false;
		for(const auto& element : value) {
			Next(any, depth, oneLine);
			Tree(element, depth + 1, oneLine);
			any = true;
		}
		Close(']', any, depth, oneLine);
		break;
	}
	case nlohmann::json::value_t::string: String(value.get_ref<const std::string&>()); break;
	case nlohmann::json::value_t::boolean: Bool(value.get<bool>()); break;
	case nlohmann::json::value_t::number_integer: Int(value.get<std::int64_t>()); break;
	case nlohmann::json::value_t::number_unsigned: Unsigned(value.get<std::uint64_t>()); break;
	case nlohmann::json::value_t::number_float: Double(value.get<double>()); break;
	default: Null(); break; // null, and what JSON text cannot hold (binary, discarded)
	}
}
