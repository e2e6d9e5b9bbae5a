#pragma once

// JSON text written straight into one buffer, in the layout of our files: one member or
// element per line, each nesting level indented by one tab, "key": value; an object or
// array may also stand on one line ({"Sum": 1.5, "Cnt": 3}). Numbers are written in their
// shortest form that reads back as the same value; a number that is not finite is written
// as null (as JSON has none); invalid UTF-8 in strings is replaced by U+FFFD.
//
// The text is gathered whole, or handed on in pieces while it is written (to a file, so
// that a large document never stands in memory at once and its first part is on its way
// while the rest is built).

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

class JSON_TEXT {
public:
	// Takes a piece of the text; false when it could not (the writing then stops).
	using SINK = std::function<bool(std::string_view piece)>;

	// The whole text gathers here (View(), Take()).
	JSON_TEXT() = default;
	// The text goes to `sink` in pieces of at least `piece` bytes (between two members or
	// elements) as it grows; Flush() hands on the rest.
	JSON_TEXT(SINK sink, size_t piece);
	JSON_TEXT(const JSON_TEXT&) = delete;
	JSON_TEXT& operator=(const JSON_TEXT&) = delete;

	// The text gathered (since the last piece handed on).
	std::string_view View() const { return {buf_.get(), len_}; }
	std::string Take();
	// Hands what was gathered to the sink (nothing without one); false once the sink failed,
	// after which nothing more is gathered.
	bool Flush();

	void Raw(char c)
	{
		if(len_ == cap_)
			Grow(1);
		buf_[len_++] = c;
	}
	void Raw(std::string_view text)
	{
		if(text.empty())
			return;
		if(text.size() > cap_ - len_)
			Grow(text.size());
		std::memcpy(buf_.get() + len_, text.data(), text.size());
		len_ += text.size();
	}
	void Null() { Raw("null"); }
	void Bool(bool value) { Raw(value ? std::string_view("true") : std::string_view("false")); }
	void Int(std::int64_t value);
	void Unsigned(std::uint64_t value);
	void Double(double value);
	void String(std::string_view value);
	// `"key": `
	void Key(std::string_view key)
	{
		String(key);
		Raw(": ");
	}
	void Key(const char* key);

	// Between the members or elements of an object or array opened at `depth`: before the
	// first one (`any` false) and before each further one.
	void Next(bool any, int depth, bool oneLine)
	{
		if(len_ >= piece_)
			Flush();
		if(oneLine) {
			if(any)
				Raw(", ");
			return;
		}
		if(any)
			Raw(',');
		NewLine(depth + 1);
	}
	// The closing bracket `c` of an object or array opened at `depth`.
	void Close(char c, bool any, int depth, bool oneLine)
	{
		if(any && !oneLine)
			NewLine(depth);
		Raw(c);
	}

	// A whole JSON value at nesting `depth`, in the same layout.
	void Tree(const nlohmann::ordered_json& value, int depth, bool oneLine = false);

private:
	void NewLine(int depth)
	{
		const auto tabs = static_cast<size_t>(depth);
		if(tabs + 1 > cap_ - len_)
			Grow(tabs + 1);
		buf_[len_] = '\n';
		std::memset(buf_.get() + len_ + 1, '\t', tabs);
		len_ += tabs + 1;
	}
	// Room for `more` bytes after the text.
	void Grow(size_t more);
	// `plain` in quotes, as it is (it needs no escape).
	void Quoted(std::string_view plain);
	void EscapedString(std::string_view value, size_t plain);

	std::unique_ptr<char[]> buf_;
	size_t len_ = 0;
	size_t cap_ = 0;
	SINK sink_;
	size_t piece_ = std::numeric_limits<size_t>::max(); // gathered whole without a sink
	bool failed_ = false;
};
