/*
 * Compiles BASIC text into an image of instructions, constants and variable names by recursive
 * descent, emitting code while it parses and building no syntax tree. Compile walks the lines,
 * Statement picks out keywords and assignments, and Expression, Operators and Primary return
 * operands that say where a value lies. Jumps are emitted before their targets are known: the
 * comparisons of an IF are patched when its line ends, line numbers once the whole text is read. A
 * syntax error throws RAISED, which Compile turns into a false result with a message.
 */
#include "automation/basic_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"

// clang-format off
const char* const kBasicKeywords[kBasicKeywordCount] = {
    "",
    "GOTO", "IF", "THEN", "FOR", "To", "STEP", "NEXT", "GOSUB", "RETURN", "PRINT", "MID", "LEN", "END",
    "Sleep", "SetTimer", "TimedOut", "TimeHour", "TimeMin", "TimeSec", "TimeDay",
    "IsActive", "IsInactive", "Value", "SetValue", "SetOn", "SetOff", "TimedOn", "TimedOff",
    "SetGrpOn", "SetGrpOff", "TimedGrpOn", "TimedGrpOff", "DevCnt", "DevCtrlCnt",
    "IsDevCtrlActive", "IsDevCtrlInactive", "DevCtrlValue", "SetDevCtrlValue", "SetDevCtrlOn",
    "SetDevCtrlOff", "TimedDevCtrlOn", "TimedDevCtrlOff", "DevCtrlType",
    "",
};
// clang-format on

namespace {

// clang-format off
enum KEYWORD {
	// Each value is the word's index in kBasicKeywords and, from KW_SLEEP on, also the opcode
	// minus 2, so a word can be inserted only in step with both. Words below KW_FIRST_FUNCTION are
	// statements, of which GOSUB, MID and LEN may also stand in expressions.
	KW_GOTO = 1, KW_IF, KW_THEN, KW_FOR, KW_TO, KW_STEP, KW_NEXT, KW_GOSUB, KW_RETURN, KW_PRINT,
	KW_MID, KW_LEN, KW_END, KW_SLEEP, KW_SET_TIMER, KW_TIMED_OUT, KW_TIME_HOUR, KW_TIME_MIN,
	KW_TIME_SEC, KW_TIME_DAY, KW_IS_ACTIVE, KW_IS_INACTIVE, KW_VALUE, KW_SET_VALUE, KW_SET_ON,
	KW_SET_OFF, KW_TIMED_ON, KW_TIMED_OFF, KW_SET_GRP_ON, KW_SET_GRP_OFF, KW_TIMED_GRP_ON,
	KW_TIMED_GRP_OFF, KW_DEV_CNT, KW_DEV_CTRL_CNT, KW_IS_DEV_CTRL_ACTIVE, KW_IS_DEV_CTRL_INACTIVE,
	KW_DEV_CTRL_VALUE, KW_SET_DEV_CTRL_VALUE, KW_SET_DEV_CTRL_ON, KW_SET_DEV_CTRL_OFF,
	KW_TIMED_DEV_CTRL_ON, KW_TIMED_DEV_CTRL_OFF, KW_DEV_CTRL_TYPE,
	KW_FIRST_FUNCTION = KW_SLEEP,
	KW_LAST = KW_DEV_CTRL_TYPE,
};
// clang-format on

// Bracket and unary-minus nesting beyond this is refused, so that hostile text cannot
// exhaust the stack of the recursive descent.
constexpr int kMaxNesting = 200;

constexpr int kEndOfText = -1;

bool IsLetter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}
bool IsWordChar(char c)
{
	return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsLineEnd(char c)
{
	return c == '\r' || c == '\n';
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		       return (IsLetter(x) ? x | 0x20 : x) == (IsLetter(y) ? y | 0x20 : y);
	       });
}

bool IsDigits(std::string_view t)
{
	// Empty text must be refused here, because all_of holds for it and the end of the text would
	// pass as a line number.
	return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

// Expects digits only. Capping at each step keeps long numbers from overflowing, and makes
// 2147483648 and 99999999999 the same label, 2147483647.
std::int64_t LabelNumber(std::string_view t)
{
	std::int64_t v = 0;
	for(char c : t)
		v = std::min<std::int64_t>(v * 10 + (c - '0'), INT32_MAX);
	return v;
}

int FindKeyword(std::string_view t)
{
	for(int i = 1; i <= KW_LAST; i++)
		if(EqualNoCase(t, kBasicKeywords[i]))
			return i;
	return 0;
}

BASIC_OPERAND Operand(std::int32_t kind, std::int32_t value)
{
	return {kind, value};
}

// A piece of the program text, viewed in place. An empty text means that the end was reached,
// since other tokens have at least one character.
struct TOKEN {
	size_t start = 0, end = 0;
	std::string_view text;
	bool empty() const { return text.empty(); }
	char first() const { return text.empty() ? '\0' : text[0]; }
};

// Serves one compilation: the text is viewed and the image filled by reference, so both must
// outlive the object, and Compile relies on the initial field values.
class BASIC_COMPILER {
public:
	BASIC_COMPILER(std::string_view text, BASIC_IMAGE& image) : text_(text), image_(image) {}
	bool Compile(std::string& error);

private:
	// Carries nothing; the message waits in error_, which must be set before the throw.
	struct RAISED {};
	struct LABEL {
		std::int64_t number;
		int index;
	};
	// A jump awaiting its target, held by index because Program may move its elements as it grows.
	// The source line is kept for the message about a missing label.
	struct FIXUP {
		std::int64_t label;
		int index;
		int line;
	};

	[[noreturn]] void Error(const char* message, const char* keyword = nullptr);

	size_t SkipBlanks(size_t p) const;
	size_t QuoteEnd(size_t p);
	TOKEN TokenAt(size_t p);
	TOKEN Peek() { return TokenAt(pos_); }
	TOKEN Next();

	int Statement();
	void Keyword(int keyword, BASIC_OPERAND dest);
	// IF condition THEN [line number]: the condition's jump, and the jump to the line.
	void IfStatement();
	// FOR variable [TO limit] [STEP step].
	void ForStatement(const char* name);
	void PrintStatement();
	void Jump(std::int64_t label, std::int32_t opcode, BASIC_OPERAND dest);
	void MissingParameter(int keyword);
	std::array<BASIC_OPERAND, 3> Arguments(int keyword, int count);
	BASIC_OPERAND Expression();
	BASIC_OPERAND Operators(BASIC_OPERAND dest, BASIC_OPERAND left);
	BASIC_OPERAND RightOperand(char op);
	BASIC_OPERAND Primary();
	int Precedence(char c);
	int TokenPrecedence(const TOKEN& t);

	int Emit(std::int32_t opcode, BASIC_OPERAND a = {}, BASIC_OPERAND b = {}, BASIC_OPERAND c = {});
	BASIC_OPERAND NumConst(double v);
	BASIC_OPERAND StrConst(std::string_view s);
	BASIC_OPERAND NumTemp() { return Operand(BK_NUM_TEMP, numTemps_++); }
	BASIC_OPERAND StrTemp() { return Operand(BK_STR_TEMP, strTemps_++); }
	BASIC_OPERAND Name(std::string_view name);
	void FoldTemps();
	BASIC_OPERAND Fold(char op, char op2, BASIC_OPERAND dest, double l, double r);

	std::string_view text_;
	BASIC_IMAGE& image_;
	std::vector<LABEL> labels_;
	std::vector<FIXUP> fixups_;
	int keyword_ = 0;
	size_t lineStart_ = 0;
	size_t pos_ = 0;
	bool ifCondition_ = false;
	// True from the end of an IF's condition until Compile has patched its comparisons at the end
	// of the line.
	bool ifPending_ = false;
	int line_ = 1;
	std::vector<int> ifCompares_; // every comparison of the pending IF's condition
	int numTemps_ = 0, strTemps_ = 0;
	int parenDepth_ = 0;
	int nesting_ = 0;
	std::string error_;
};

void BASIC_COMPILER::Error(const char* message, const char* keyword)
{
	std::string text = keyword ? Format(message, keyword) : std::string(message);
	size_t end = lineStart_;
	while(end < text_.size() && !IsLineEnd(text_[end]))
		end++;
	error_ = Format("SYNTAX ERROR parsing file on line %d at %d&%s&\"%s\"", line_, static_cast<int>(pos_ - lineStart_),
	                text, CutText(text_.substr(lineStart_, end - lineStart_), kBasicQuotedLineBytes));
	throw RAISED{};
}

size_t BASIC_COMPILER::SkipBlanks(size_t p) const
{
	while(p < text_.size() && (text_[p] == ' ' || text_[p] == '\t'))
		p++;
	return p;
}

// From an opening double quote to the closing one, both included; no escapes.
size_t BASIC_COMPILER::QuoteEnd(size_t p)
{
	for(p++; p < text_.size(); p++) {
		if(text_[p] == '"')
			return p + 1;
		if(IsLineEnd(text_[p]))
			Error("Unterminated quote");
	}
	// The text ended before a closing quote. That is accepted, and Primary strips a closing quote
	// only where there is one.
	return p;
}

// Yields a word or number, a quoted text or one symbol, without moving pos_. A point joins a token
// only next to digits: 1.5 is one token, while A.5 is split before the point. A quoted part
// directly after a word character belongs to the same token, blanks included. Line ends are
// symbols here, which lets the callers stop at them.
TOKEN BASIC_COMPILER::TokenAt(size_t p)
{
	size_t start = SkipBlanks(p);
	size_t end = start;
	size_t n = text_.size();
	auto digitAt = [&](size_t i) { return i < n && IsDigit(text_[i]); };
	if(start >= n)
		end = start;
	else if(IsWordChar(text_[start]) || (text_[start] == '.' && digitAt(start + 1))) {
		while(end < n) {
			char c = text_[end];
			if(IsWordChar(c))
				end++;
			else if(c == '.' && digitAt(end + 1) && (end == start || IsDigit(text_[end - 1])))
				end++;
			else if(c == '"')
				end = QuoteEnd(end);
			else
				break;
		}
	}
	else if(text_[start] == '"')
		end = QuoteEnd(start);
	else
		end = start + 1;
	return {start, end, text_.substr(start, end - start)};
}

TOKEN BASIC_COMPILER::Next()
{
	TOKEN t = Peek();
	pos_ = t.end;
	return t;
}

int BASIC_COMPILER::Emit(std::int32_t opcode, BASIC_OPERAND a, BASIC_OPERAND b, BASIC_OPERAND c)
{
	BASIC_INSTRUCTION ins;
	ins.Opcode = opcode;
	ins.A = a;
	ins.B = b;
	ins.C = c;
	image_.Program.push_back(ins);
	return static_cast<int>(image_.Program.size()) - 1;
}

BASIC_OPERAND BASIC_COMPILER::NumConst(double v)
{
	auto& table = image_.NumConsts;
	// NaN differs from itself, so it is matched separately; otherwise each constant 0/0 would add
	// another entry.
	for(size_t i = 0; i < table.size(); i++)
		if(table[i] == v || (std::isnan(table[i]) && std::isnan(v)))
			return Operand(BK_NUM_CONST, static_cast<std::int32_t>(i));
	table.push_back(v);
	return Operand(BK_NUM_CONST, static_cast<std::int32_t>(table.size() - 1));
}

BASIC_OPERAND BASIC_COMPILER::StrConst(std::string_view s)
{
	auto& table = image_.StrConsts;
	auto it = std::find(table.begin(), table.end(), s);
	if(it == table.end())
		it = table.insert(table.end(), std::string(s));
	return Operand(BK_STR_CONST, static_cast<std::int32_t>(it - table.begin()));
}

// A string variable of exactly this name, when one exists so far; else the numeric
// variable of this name in any case.
BASIC_OPERAND BASIC_COMPILER::Name(std::string_view name)
{
	auto& strings = image_.StrVarNames;
	auto s = std::find(strings.begin(), strings.end(), name);
	if(s != strings.end())
		return Operand(BK_STR_VAR, static_cast<std::int32_t>(s - strings.begin()));
	auto& numbers = image_.NumVarNames;
	auto n = std::find_if(numbers.begin(), numbers.end(), [&](const std::string& v) { return EqualNoCase(v, name); });
	if(n == numbers.end())
		n = numbers.insert(numbers.end(), std::string(name));
	return Operand(BK_NUM_VAR, static_cast<std::int32_t>(n - numbers.begin()));
}

void BASIC_COMPILER::FoldTemps()
{
	// Each statement numbers its temporaries from 0 again, and the runtime needs as many slots as
	// the largest statement: uses of 2, 3 and 1 give 3.
	image_.NumTemps = std::max(image_.NumTemps, numTemps_);
	image_.StrTemps = std::max(image_.StrTemps, strTemps_);
	numTemps_ = strTemps_ = 0;
}

bool BASIC_COMPILER::Compile(std::string& error)
{
	try {
		const size_t n = text_.size();
		for(;;) {
			lineStart_ = pos_;
			if(SkipBlanks(pos_) >= n)
				break;
			TOKEN first = Peek();
			if(IsDigits(first.text)) {
				Next();
				std::int64_t label = LabelNumber(first.text);
				// The token after the number is consumed as its separator and must be a single
				// character, like the colon in "10: PRINT A".
				if(Next().text.size() != 1)
					Error("Invalid line number");
				if(std::any_of(labels_.begin(), labels_.end(), [&](const LABEL& l) { return l.number == label; }))
					Error("Label already exists");
				// A label names the next instruction to be emitted. On an otherwise empty last
				// line this equals the program's size, a target at which the runtime rewinds to
				// the start.
				labels_.push_back({label, static_cast<int>(image_.Program.size())});
			}
			int stop = Statement();
			// A semicolon continues the line, so what follows it still depends on an IF before it;
			// a colon ends the line as a line break does. In IF A=1 THEN B=2; C=3: D=4 the
			// assignment to D runs whatever A is, the other two only when A is 1.
			while(stop == ';') {
				pos_ = SkipBlanks(pos_) + 1;
				stop = Statement();
			}
			if(ifPending_) {
				// Each comparison that fails jumps past the whole line, so several in one
				// condition must all hold.
				for(int index : ifCompares_)
					image_.Program[index].Target = static_cast<std::int32_t>(image_.Program.size());
				ifCompares_.clear();
				ifPending_ = false;
			}
			if(stop == kEndOfText)
				break;
			size_t p = SkipBlanks(pos_);
			pos_ = p + (text_[p] == '\r' && p + 1 < n && text_[p + 1] == '\n' ? 2 : 1);
			line_++;
		}
		// Statement folds at its start, so the last statement's temporaries are still uncounted
		// here.
		FoldTemps();
		// Labels may be defined after their use, so jumps are resolved only now. Going backwards
		// makes the message name the last unresolved jump in the text.
		for(auto fix = fixups_.rbegin(); fix != fixups_.rend(); ++fix) {
			auto label =
			    std::find_if(labels_.rbegin(), labels_.rend(), [&](const LABEL& l) { return l.number == fix->label; });
			if(label == labels_.rend()) {
				error_ = Format("Missing label %d called from line %d", fix->label, fix->line);
				throw RAISED{};
			}
			image_.Program[fix->index].Target = label->index;
		}
		return true;
	}
	catch(const RAISED&) {
		error = error_;
		return false;
	}
}

// Compiles parts until it meets a stop character, which it returns without consuming. Because it
// loops, the words after THEN are simply the next part of the same statement.
int BASIC_COMPILER::Statement()
{
	keyword_ = 0;
	FoldTemps();
	for(;;) {
		TOKEN t = Peek();
		if(t.empty())
			return kEndOfText;
		char c = t.first();
		if(t.text.size() == 1 && !IsLetter(c)) {
			switch(c) {
			case '\r':
			case '\n':
			case ':':
			case ';': return c;
			case '\'': {
				size_t p = t.start + 1;
				while(p < text_.size() && !IsLineEnd(text_[p]))
					p++;
				if(p >= text_.size()) {
					pos_ = p;
					return kEndOfText;
				}
				// Stops on the LF of a CR LF pair, so that Compile has a single character left to
				// step over.
				if(text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n')
					p++;
				pos_ = p;
				return text_[p];
			}
			case '(': Expression(); continue;
			case '*':
			case '+':
			case '-':
			case '/':
			case '<':
			case '=':
			case '>': Error("Miss placed symbol");
			case '_': break;
			default: Error("Unknown symbol");
			}
		}
		int keyword = FindKeyword(t.text);
		if(keyword >= KW_GOTO && keyword < KW_FIRST_FUNCTION) {
			Next();
			Keyword(keyword, keyword == KW_MID ? StrTemp() : NumTemp());
			continue;
		}
		if(keyword >= KW_FIRST_FUNCTION) {
			Next();
			Keyword(keyword, NumTemp());
			continue;
		}
		if(!IsLetter(c) && c != '_')
			Error("Syntax error unknown keyword");
		// Looks past the name without consuming it; Expression then parses the name and the
		// assignment together.
		if(TokenAt(t.end).text != "=")
			Error("Invalid statement");
		Expression();
	}
}

void BASIC_COMPILER::MissingParameter(int keyword)
{
	if(Peek().empty())
		Error("'%s' instruction missing parameter", kBasicKeywords[keyword]);
}

// Arguments: `count` expressions, the text's end checked before each after the first.
std::array<BASIC_OPERAND, 3> BASIC_COMPILER::Arguments(int keyword, int count)
{
	std::array<BASIC_OPERAND, 3> args{};
	// No separator is read between arguments: MID S 2 3 takes S, 2 and 3, while S -1 would be one
	// subtraction.
	for(int i = 0; i < count; i++) {
		if(i > 0)
			MissingParameter(keyword);
		args[i] = Expression();
	}
	return args;
}

void BASIC_COMPILER::Jump(std::int64_t label, std::int32_t opcode, BASIC_OPERAND dest)
{
	// Must come before Emit, while the program's size is still the index that the jump will get.
	fixups_.push_back({label, static_cast<int>(image_.Program.size()), line_});
	Emit(opcode, {}, {}, dest);
}

void BASIC_COMPILER::IfStatement()
{
	// ifCompares_ holds the comparisons of one IF, so a second IF has to wait until the line of
	// the first has ended.
	if(ifPending_)
		Error("Compound IF statement not permitted");
	ifCondition_ = true;
	Expression();
	ifCondition_ = false;
	ifPending_ = true;
	if(!EqualNoCase(Next().text, "THEN"))
		Error("Expecting 'THEN'");
	TOKEN t = Peek();
	// IF A=1 THEN 100 becomes a comparison that skips to the next line when false, followed by a
	// GOTO to 100.
	if(t.empty() || IsDigits(t.text)) {
		Next();
		Jump(t.empty() ? 0 : LabelNumber(t.text), BOP_GOTO, {});
	}
}

void BASIC_COMPILER::ForStatement(const char* name)
{
	// Reads I=1 as an ordinary assignment, which is emitted here and yields the variable I. With
	// TO 10 and no STEP, the FOR instruction then carries step 1, limit 10 and I.
	BASIC_OPERAND var = Expression();
	if(var.Kind != BK_NUM_VAR)
		Error("'%s' instruction error", name);
	// A positive step cannot pass this limit in the runtime's arithmetic: the largest value,
	// 2147483647, plus the largest step, 2147483647, is 4294967294.
	BASIC_OPERAND limit = NumConst(4294967295.0);
	BASIC_OPERAND step = NumConst(1);
	if(EqualNoCase(Peek().text, "TO")) {
		Next();
		limit = Expression();
	}
	if(EqualNoCase(Peek().text, "STEP")) {
		Next();
		step = Expression();
	}
	Emit(BOP_FOR, step, limit, var);
}

void BASIC_COMPILER::PrintStatement()
{
	// The items are computed first and printed by consecutive instructions: the
	// runtime's PRINT reads its items from the instructions directly after it.
	std::vector<BASIC_OPERAND> items;
	for(;;) {
		TOKEN t = Peek();
		if(t.empty() || IsLineEnd(t.first()) || t.first() == ':')
			break;
		items.push_back(Expression());
	}
	for(size_t i = 0; i < items.size(); i++)
		Emit(i == 0 ? BOP_PRINT : BOP_PRINT_ITEM, items[i]);
}

void BASIC_COMPILER::Keyword(int keyword, BASIC_OPERAND dest)
{
	keyword_ = keyword;
	const char* name = kBasicKeywords[keyword];
	std::int32_t opcode = keyword + 2;
	switch(keyword) {
	case KW_GOTO:
	case KW_GOSUB: {
		TOKEN t = Next();
		if(!t.empty() && !IsDigits(t.text))
			Error("'%s' needs a fixed line number", name);
		Jump(t.empty() ? 0 : LabelNumber(t.text), keyword == KW_GOTO ? BOP_GOTO : BOP_GOSUB,
		     keyword == KW_GOSUB ? dest : BASIC_OPERAND{});
		return;
	}
	case KW_IF: IfStatement(); return;
	case KW_THEN:
	case KW_TO:
	case KW_STEP: Error("Misplaced '%s' instruction", name);
	case KW_FOR: ForStatement(name); return;
	case KW_NEXT: {
		BASIC_OPERAND var = Expression();
		if(var.IsString() || var.Kind == BK_NUM_CONST)
			Error("'%s' instruction error", name);
		Emit(BOP_NEXT, var, var, var);
		return;
	}
	case KW_RETURN: {
		TOKEN t = Peek();
		BASIC_OPERAND value;
		if(!t.empty() && !IsLineEnd(t.first()) && t.first() != ':')
			value = Expression();
		Emit(BOP_RETURN, value);
		return;
	}
	case KW_PRINT: PrintStatement(); return;
	case KW_MID: {
		// All three arguments are compiled before either instruction is emitted, because the
		// runtime takes the count from the instruction directly after the first.
		auto args = Arguments(keyword, 3);
		Emit(BOP_MID, args[0], args[1], dest);
		Emit(BOP_MID, args[2], {}, dest);
		return;
	}
	case KW_LEN: Emit(BOP_LEN, Expression(), {}, dest); return;
	case KW_END: Emit(BOP_END); return;
	case KW_TIME_HOUR:
	case KW_TIME_MIN:
	case KW_TIME_SEC:
	case KW_TIME_DAY:
	case KW_DEV_CNT: Emit(opcode, {}, {}, dest); return;
	case KW_SLEEP:
	case KW_SET_TIMER:
		MissingParameter(keyword);
		Emit(opcode, Expression(), {}, dest);
		return;
	case KW_TIMED_OUT:
	case KW_IS_ACTIVE:
	case KW_IS_INACTIVE:
	case KW_VALUE:
	case KW_SET_ON:
	case KW_SET_OFF:
	case KW_SET_GRP_ON:
	case KW_SET_GRP_OFF:
	case KW_DEV_CTRL_CNT: Emit(opcode, Expression(), {}, dest); return;
	case KW_SET_DEV_CTRL_VALUE:
	case KW_TIMED_DEV_CTRL_ON:
	case KW_TIMED_DEV_CTRL_OFF: {
		auto args = Arguments(keyword, 3); // the third replaces the destination
		Emit(opcode, args[0], args[1], args[2]);
		return;
	}
	default: { // the functions of two arguments
		auto args = Arguments(keyword, 2);
		Emit(opcode, args[0], args[1], dest);
		return;
	}
	}
}

// Higher binds tighter, and 0 marks a token that ends the expression.
int BASIC_COMPILER::Precedence(char c)
{
	switch(c) {
	case '*':
	case '/': return 4;
	case '+':
	case '-': return 3;
	case '<':
	case '>': return 2;
	// After the right operand of "=", a following "<" must not be taken into it.
	case '=': return Peek().first() == '<' ? 2 : 1;
	default: return 0;
	}
}

int BASIC_COMPILER::TokenPrecedence(const TOKEN& t)
{
	return t.text.size() == 1 ? Precedence(t.first()) : 0;
}

// A first operator of precedence 1 or 2 gets the left operand as its destination, which is how A=5
// reaches A; arithmetic gets a fresh temporary, so that A*2 leaves A alone. In A=B+1 the sum goes
// to a temporary and is then assigned to A.
BASIC_OPERAND BASIC_COMPILER::Expression()
{
	BASIC_OPERAND left = Primary();
	int precedence = TokenPrecedence(Peek());
	if(precedence == 0)
		return left;
	if(precedence <= 2)
		return Operators(left, left);
	return Operators(NumTemp(), left);
}

BASIC_OPERAND BASIC_COMPILER::RightOperand(char op)
{
	BASIC_OPERAND r = Primary();
	for(;;) {
		TOKEN t = Peek();
		if(t.text == ")")
			break;
		if(op == '=' && t.text == "=")
			Error("Invalid double assignment");
		int precedence = TokenPrecedence(t);
		// Stopping at equal precedence groups from the left: 9-4-2 is 5-2. In A=B+1 the plus, 3
		// against 1, is taken into the right side first.
		if(precedence == 0 || precedence <= Precedence(op))
			break;
		r = Operators(NumTemp(), r);
	}
	return r;
}

// Folds an operation on two numeric constants into a constant. A comparison gives 1 or
// 0; "=" between constants can only be a comparison.
BASIC_OPERAND BASIC_COMPILER::Fold(char op, char op2, BASIC_OPERAND dest, double l, double r)
{
	double v = 0;
	switch(op) {
	case '*': v = l * r; break;
	case '+': v = l + r; break;
	case '-': v = l - r; break;
	case '/': v = l / r; break;
	case '=': v = l == r; break;
	case '<': v = op2 == '>' ? l != r : op2 == '=' ? l <= r : l < r; break;
	case '>': v = op2 == '<' ? l != r : op2 == '=' ? l >= r : l > r; break;
	}
	BASIC_OPERAND value = NumConst(v);
	// The left operand was itself the destination, and a constant cannot be written, so the value
	// is passed on without an instruction.
	if(dest.IsConstant())
		return value;
	Emit(BOP_ASSIGN, {}, value, dest);
	return dest;
}

BASIC_OPERAND BASIC_COMPILER::Operators(BASIC_OPERAND dest, BASIC_OPERAND left)
{
	for(;;) {
		TOKEN t = Peek();
		if(TokenPrecedence(t) == 0)
			return left;
		Next();
		char op = t.first(), op2 = 0;
		if(op == '<' || op == '>') {
			char c = Peek().first();
			if(c == '<' || c == '=' || c == '>') {
				Next();
				op2 = c;
			}
		}
		BASIC_OPERAND right = RightOperand(op);
		bool comparison = op == '=' || op == '<' || op == '>';
		if(op == '=' && left.Kind == BK_NUM_CONST && right.Kind == BK_NUM_VAR && keyword_ != KW_IF)
			Error("Assignment to constant");
		// An IF keeps its comparison as an instruction, so that the IF has one to patch.
		if(left.Kind == BK_NUM_CONST && right.Kind == BK_NUM_CONST && !(comparison && ifCondition_)) {
			left = Fold(op, op2, dest, image_.NumConsts[left.Value], image_.NumConsts[right.Value]);
			continue;
		}
		switch(op) {
		case '*': Emit(BOP_MUL, left, right, dest); break;
		case '+': Emit(BOP_ADD, left, right, dest); break;
		case '-': Emit(BOP_SUB, left, right, dest); break;
		case '/': Emit(BOP_DIV, left, right, dest); break;
		case '=':
			if(ifCondition_) {
				ifCompares_.push_back(Emit(BOP_IF, left, right, Operand(BK_IMMEDIATE, BC_EQ)));
				break;
			}
			if(right.IsString()) {
				if(dest.Kind == BK_NUM_TEMP) {
					// Instructions already written may use the temporary: it stays counted.
					image_.NumTemps = std::max(image_.NumTemps, numTemps_);
					if(dest.Value == numTemps_ - 1)
						numTemps_--;
					dest = StrTemp();
				}
				else if(dest.Kind == BK_NUM_VAR) {
					// The name is a string variable from here on. Its numeric slot stays
					// reserved, so no other variable ever shares it.
					std::string name = image_.NumVarNames[dest.Value];
					// The match is on exact spelling, as in Name, so after N="x" the name n still
					// means the numeric variable. Instructions already emitted keep using the
					// numeric slot.
					auto& strings = image_.StrVarNames;
					auto s = std::find(strings.begin(), strings.end(), name);
					if(s == strings.end())
						s = strings.insert(strings.end(), name);
					dest = Operand(BK_STR_VAR, static_cast<std::int32_t>(s - strings.begin()));
				}
			}
			Emit(BOP_ASSIGN, {}, right, dest);
			break;
		default: { // '<' or '>'
			if(!ifCondition_)
				Error("Greater than operator used outside of IF");
			if(op2 == op)
				Error("Double operator used");
			std::int32_t code = op2 == 0     ? (op == '>' ? BC_GT : BC_LT)
			                    : op2 == '=' ? (op == '>' ? BC_GE : BC_LE)
			                                 : BC_NE;
			ifCompares_.push_back(Emit(BOP_IF, left, right, Operand(BK_IMMEDIATE, code)));
			break;
		}
		}
		left = dest;
	}
}

BASIC_OPERAND BASIC_COMPILER::Primary()
{
	// The destructor lowers the count on every way out of Primary, a throw included.
	struct DEPTH {
		int& n;
		explicit DEPTH(int& depth) : n(++depth) {}
		~DEPTH() { --n; }
	} depth(nesting_);
	TOKEN t = Next();
	char c = t.first();
	if(nesting_ > kMaxNesting)
		Error(c == '(' ? "Unmatched brace" : "Invalid parameter");
	if(t.empty())
		Error("Invalid parameter");
	if(IsDigit(c)) {
		bool point = false;
		// Checked by hand because from_chars would accept the 12 of 12AB and the exponent in 1E5.
		for(char d : t.text) {
			if(d == '.' && !point)
				point = true;
			else if(!IsDigit(d))
				Error("Invalid number");
		}
		double value = 0;
		// Reads the point as decimal in any locale. A number beyond the range of a double leaves
		// value at 0.
		std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
		return NumConst(value);
	}
	if(c == '"') {
		std::string_view s = t.text.substr(1);
		if(!s.empty() && s.back() == '"')
			s.remove_suffix(1);
		return StrConst(s);
	}
	if(t.text == "(") {
		parenDepth_++;
		BASIC_OPERAND r = Expression();
		if(Next().text != ")")
			Error("Unmatched brace");
		parenDepth_--;
		return r;
	}
	if(t.text == "-") {
		BASIC_OPERAND o = Primary();
		if(o.Kind == BK_NUM_CONST)
			return NumConst(-image_.NumConsts[o.Value]);
		// A temporary may be overwritten with its negative, but a variable must keep its value, so
		// the result gets a new slot.
		BASIC_OPERAND dest = o.Kind == BK_NUM_TEMP ? o : NumTemp();
		Emit(BOP_MUL, o, NumConst(-1), dest);
		return dest;
	}
	if(t.text == "=")
		return NumConst(0);
	int keyword = FindKeyword(t.text);
	if(keyword >= KW_FIRST_FUNCTION || keyword == KW_GOSUB || keyword == KW_LEN || keyword == KW_MID) {
		// GOSUB in an expression receives its RETURN value through this slot. MID yields text and
		// so needs a string slot; the others use a numeric one.
		BASIC_OPERAND dest = keyword == KW_MID ? StrTemp() : NumTemp();
		Keyword(keyword, dest);
		return dest;
	}
	if(!IsLetter(c) && c != '_')
		Error("Invalid parameter");
	return Name(t.text);
}

} // namespace

bool BasicCompile(std::string_view text, BASIC_IMAGE& image, std::string& error)
{
	image = BASIC_IMAGE{};
	BASIC_COMPILER compiler(text, image);
	if(compiler.Compile(error))
		return true;
	// Drops whatever was emitted before the error, so a failed compile leaves the image empty.
	image = BASIC_IMAGE{};
	return false;
}
