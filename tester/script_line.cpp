/*
 * Cuts a script line into its fields and reads numbers, paths and letters out of the pieces.
 * SplitLine runs NextField over the line with one shared cursor, so the order of its calls decides
 * which field is which, and fields past the line's end stay empty. Nothing here keeps state or
 * reports an error.
 */
#include "tester/script_line.h"

#include <cctype>
#include <climits>

namespace {

// The field that starts at `at`, up to the next tab outside double quotes; `at` moves past
// that tab (or to npos at the line end).
std::string NextField(const std::string& line, size_t& at)
{
	if(at == std::string::npos)
		return {};
	bool quoted = false;
	size_t i = at;
	for(; i < line.size(); i++) {
		if(line[i] == '"')
			quoted = !quoted;
		else if(line[i] == '\t' && !quoted)
			break;
	}
	std::string field = line.substr(at, i - at);
	// A tab as the last character leaves the cursor at the line's size, where substr still gives
	// an empty field; only a call after that sees npos.
	at = i < line.size() ? i + 1 : std::string::npos;
	return field;
}

void Unquote(std::string& field)
{
	if(field.size() >= 2 && field.front() == '"' && field.back() == '"')
		field = field.substr(1, field.size() - 2);
}

} // namespace

SCRIPT_FIELDS SplitLine(const std::string& line)
{
	SCRIPT_FIELDS f;
	size_t tab = line.find('\t');
	if(tab == std::string::npos)
		return f;
	f.bang = tab > 0 && line[tab - 1] == '!';
	size_t at = tab + 1;
	f.f1 = NextField(line, at);
	f.f2 = NextField(line, at);
	f.f3 = NextField(line, at);
	f.f4 = NextField(line, at);
	Unquote(f.f2);
	Unquote(f.f3);
	Unquote(f.f4);
	return f;
}

int ScriptInt(const std::string& text)
{
	size_t i = 0;
	while(i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
		i++;
	bool negative = false;
	if(i < text.size() && (text[i] == '+' || text[i] == '-'))
		negative = text[i++] == '-';
	long long value = 0;
	for(; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++) {
		value = value * 10 + (text[i] - '0');
		// Checked after each digit, so the next step multiplies INT_MAX at most and fits long
		// long; a long negative number ends at -2147483647.
		if(value > INT_MAX)
			value = INT_MAX; // saturate instead of the C library's undefined overflow
	}
	return static_cast<int>(negative ? -value : value);
}

std::string TrimPathQuotes(std::string text)
{
	if(!text.empty() && text.back() == '"')
		text.pop_back();
	if(!text.empty() && text.front() == '"')
		text.erase(0, 1);
	return text;
}

char UpperAt(const std::string& line, size_t at)
{
	return at < line.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[at]))) : 0;
}
