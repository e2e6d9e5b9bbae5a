#pragma once

// JSON text written straight into one buffer, in the layout of our files: one member or
// element per line, each nesting level indented by one tab, "key": value; an object or
// array may also stand on one line ({"Sum": 1.5, "Cnt": 3}). Numbers are written in their
// shortest form that reads back as the same value; a number that is not finite is written
// as null (as JSON has none); invalid UTF-8 in strings is replaced by U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class JSON_TEXT {
public:
	std::string& Text() { return out_; }

	void Null() { out_ += "null"; }
	void Bool(bool value) { out_ += value ? "true" : "false"; }
	void Int(std::int64_t value);
	void Unsigned(std::uint64_t value);
	void Double(double value);
	void String(std::string_view value);
	// `"key": `
	void Key(std::string_view key)
	{
		String(key);
		out_ += ": ";
	}

	// Between the members or elements of an object or array opened at `depth`: before the
	// first one (`any` false) and before each further one.
	void Next(bool any, int depth, bool oneLine)
	{
		if(oneLine) {
			if(any)
				out_ += ", ";
			return;
		}
		if(any)
			out_ += ',';
		NewLine(depth + 1);
	}
	// The closing bracket `c` of an object or array opened at `depth`.
	void Close(char c, bool any, int depth, bool oneLine)
	{
		if(any && !oneLine)
			NewLine(depth);
		out_ += c;
	}

	// A whole JSON value at nesting `depth`, in the same layout.
	template <class JSON>
	void Tree(const JSON& value, int depth, bool oneLine = false);

private:
	void NewLine(int depth)
	{
		out_ += '\n';
		out_.append(static_cast<size_t>(depth), '\t');
	}

	std::string out_;
};

template <class JSON>
void JSON_TEXT::Tree(const JSON& value, int depth, bool oneLine)
{
	switch(value.type()) {
	case nlohmann::json::value_t::object: {
		out_ += '{';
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
		out_ += '[';
		bool any = false;
		for(const auto& element : value) {
			Next(any, depth, oneLine);
			Tree(element, depth + 1, oneLine);
			any = true;
		}
		Close(']', any, depth, oneLine);
		break;
	}
	case nlohmann::json::value_t::string: String(value.template get_ref<const std::string&>()); break;
	case nlohmann::json::value_t::boolean: Bool(value.template get<bool>()); break;
	case nlohmann::json::value_t::number_integer: Int(value.template get<std::int64_t>()); break;
	case nlohmann::json::value_t::number_unsigned: Unsigned(value.template get<std::uint64_t>()); break;
	case nlohmann::json::value_t::number_float: Double(value.template get<double>()); break;
	default: Null(); break; // null, and what JSON text cannot hold (binary, discarded)
	}
}
