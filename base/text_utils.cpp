#include "base/text_utils.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.h"

std::uint64_t ScanHex(std::string_view text, std::uint32_t* outCount)
{
	std::uint64_t value = 0;
	std::uint32_t count = 0;
	for(char c : text) {
		int digit;
		if(c >= '0' && c <= '9')
			digit = c - '0';
		else if(c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		else if(c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		else
			break;
		value = (value << 4) | static_cast<std::uint64_t>(digit);
		++count;
	}
	if(outCount)
		*outCount = count;
	return value;
}

namespace {

// One pass of the bracket printers over `text`, `pos` at the character in hand.
class PRETTY_PASS {
public:
	PRETTY_PASS(std::string_view text) : text_(text) { out_.reserve(text.size() * 2); }

	bool AtEnd() const { return pos_ >= text_.size(); }
	char Take() { return text_[pos_++]; }
	// The character after the one taken, or NUL at the end.
	char Next() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
	bool LineBreakFollows() const { return Next() == '\n' || Next() == '\r'; }
	void SkipSpaces()
	{
		while(Next() == ' ')
			++pos_;
	}
	void Put(char c) { out_ += c; }
	void NewLine() { out_.append(1, '\n').append(4 * static_cast<size_t>(std::min(level_, kMaxPrettyDepth)), ' '); }

	void Open(char c)
	{
		++level_;
		Put(c);
		if(!LineBreakFollows()) {
			NewLine();
			SkipSpaces();
		}
	}
	// Closes a level; `isMark` tells the characters after which no line break is written.
	template <class IS_MARK>
	void Close(char c, IS_MARK isMark)
	{
		level_ = std::max(level_ - 1, 0);
		if(LineBreakFollows()) {
			Put(c);
			return;
		}
		NewLine();
		Put(c);
		if(Next() == ',')
			Put(Take());
		SkipSpaces();
		if(!isMark(Next()))
			NewLine();
	}
	// Copies a double-quoted string; with `escapes` a backslash also copies the character
	// after it. A text that ends inside the string ends the output there.
	void Quoted(bool escapes)
	{
		Put('"');
		while(!AtEnd()) {
			char c = Take();
			Put(c);
			if(c == '"')
				return;
			if(escapes && c == '\\' && !AtEnd())
				Put(Take());
		}
	}
	void Comma()
	{
		Put(',');
		if(!LineBreakFollows()) {
			NewLine();
			SkipSpaces();
		}
	}
	std::string Result() { return std::move(out_); }

private:
	std::string_view text_;
	size_t pos_ = 0;
	int level_ = 0;
	std::string out_;
};

} // namespace

std::string PrettyJson(std::string_view text)
{
	PRETTY_PASS pass(text);
	auto isBracket = [](char c) { return c == '{' || c == '[' || c == '}' || c == ']'; };
	while(!pass.AtEnd()) {
		char c = pass.Take();
		switch(c) {
		case '{':
		case '[': pass.Open(c); break;
		case '}':
		case ']': pass.Close(c, isBracket); break;
		case '"': pass.Quoted(true); break;
		case ':':
			pass.Put(':');
			if(pass.Next() != ' ')
				pass.Put(' ');
			break;
		case ',': pass.Comma(); break;
		default: pass.Put(c);
		}
	}
	return pass.Result();
}

std::string PrettyXml(std::string_view text)
{
	PRETTY_PASS pass(text);
	auto isMark = [](char c) { return c == '<' || c == '>'; };
	while(!pass.AtEnd()) {
		char c = pass.Take();
		if(c == '<')
			pass.Open(c);
		else if(c == '>')
			pass.Close(c, isMark);
		else if(c == '"')
			pass.Quoted(false); // a backslash means nothing in XML
		else
			pass.Put(c);
	}
	return pass.Result();
}

std::string PrettyKeyValues(std::string_view text)
{
	std::string out;
	out.reserve(text.size() + text.size() / 2);
	bool quoted = false;
	for(char c : text) {
		if(c == '"') {
			quoted = !quoted;
			out += c;
		}
		else if(quoted) {
			out += c;
		}
		else if(c == '=') {
			out += " = ";
		}
		else if(c == ';') {
			out += ";\n    ";
		}
		else if(c == ',') {
			out += ",\n";
		}
		else {
			out += c;
		}
	}
	return out;
}

namespace {

bool PlainAscii(unsigned char u)
{
	return (u >= 0x20 && u < 0x7f) || u == '\t' || u == '\r' || u == '\n';
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes from `at` that is not printable ASCII. The bytes
// compare as signed numbers: those from 0x80 on are negative, so they come out below a
// blank as the controls do.
unsigned StopBytes(const char* at)
{
	const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
	const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f)));
	return static_cast<unsigned>(_mm_movemask_epi8(odd));
}
#endif

// Where the run of printable ASCII (0x20 to 0x7e) that starts at `from` ends. Log lines
// are almost all such text, so it is checked sixteen bytes at a time.
// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] size_t PrintableRunEnd(std::string_view text, size_t from)
{
	size_t i = from;
#if defined(__SSE2__)
	for(; i + 16 <= text.size(); i += 16)
		if(const unsigned mask = StopBytes(text.data() + i))
			return i + static_cast<size_t>(std::countr_zero(mask));
	if(i < text.size() && text.size() >= 16) {
		// The last bytes: the sixteen that end the text, those before `i` left out.
		const size_t start = text.size() - 16;
		const unsigned mask = StopBytes(text.data() + start) >> (i - start);
		return mask ? i + static_cast<size_t>(std::countr_zero(mask)) : text.size();
	}
#endif
	// Short texts (names of sources and types) byte by byte.
	while(i < text.size() && text[i] >= 0x20 && text[i] < 0x7f)
		++i;
	return i;
}

// Where the run of text from `from` on that EscapeControls keeps unchanged ends: at the
// first control byte (other than TAB, CR and LF) or byte outside well-formed UTF-8, or at
// the end.
// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] size_t CleanRunEnd(std::string_view text, size_t from)
{
	size_t i = from;
	while((i = PrintableRunEnd(text, i)) < text.size()) {
		const unsigned char u = static_cast<unsigned char>(text[i]);
		const size_t n = PlainAscii(u) ? 1 : u >= 0x80 ? Utf8SequenceLength(text, i) : 0;
		if(n == 0)
			break;
		i += n;
	}
	return i;
}

} // namespace

std::string EscapeControls(std::string_view text)
{
	static const char kHex[] = "0123456789abcdef";
	std::string out;
	out.reserve(text.size());
	for(size_t i = 0;;) {
		const size_t run = CleanRunEnd(text, i);
		out.append(text.data() + i, run - i);
		if(run == text.size())
			return out;
		// One byte escaped: the next may start a well-formed character.
		const unsigned char u = static_cast<unsigned char>(text[run]);
		out += "\\x";
		out += kHex[u >> 4];
		out += kHex[u & 15];
		i = run + 1;
	}
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] const std::string& WithControlsEscaped(const std::string& text, std::string& store)
{
#if defined(__SSE2__)
	// A string's buffer always holds sixteen bytes or more (room for fifteen characters and
	// the terminator), so a short text, such as the name of a source or a type, takes one
	// load; the bytes past its end are left out.
	if(text.size() < 16 && text.capacity() >= 15 && (StopBytes(text.data()) & ((1u << text.size()) - 1)) == 0)
		return text;
#endif
	if(CleanRunEnd(text, 0) == text.size())
		return text;
	store = EscapeControls(text);
	return store;
}
