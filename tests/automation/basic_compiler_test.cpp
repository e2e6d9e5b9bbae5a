#include "automation/basic_compiler.h"

#include <gtest/gtest.h>

#include "automation/ctrl_access.h"
#include "base/utf8.h"

namespace {

std::string OperandText(const BASIC_IMAGE& image, const BASIC_OPERAND& op)
{
	switch(op.Kind) {
	case BK_NUM_VAR: return "v" + std::to_string(op.Value);
	case BK_NUM_TEMP: return "t" + std::to_string(op.Value);
	case BK_STR_VAR: return "s" + std::to_string(op.Value);
	case BK_STR_TEMP: return "u" + std::to_string(op.Value);
	case BK_STR_CONST: return "\"" + image.StrConsts.at(op.Value) + "\"";
	case BK_NUM_CONST: return "#" + NumberText(image.NumConsts.at(op.Value));
	case BK_IMMEDIATE: return "i" + std::to_string(op.Value);
	default: return "?";
	}
}

// The program as text, one instruction a line: opcode name, A B C, and the target of jumps.
std::vector<std::string> Listing(const BASIC_IMAGE& image)
{
	static const char* names[] = {"END",   "GOTO",     "LET",      "IF",   "FOR",   "NEXT", "GOSUB", "RETURN",
	                              "ADD",   "SUB",      "MUL",      "DIV",  "PRINT", "ITEM", "MID",   "LEN",
	                              "SLEEP", "SETTIMER", "TIMEDOUT", "HOUR", "MIN",   "SEC",  "DAY"};
	std::vector<std::string> lines;
	for(const BASIC_INSTRUCTION& ins : image.Program) {
		std::string line = ins.Opcode < 23 ? names[ins.Opcode] : "OP" + std::to_string(ins.Opcode);
		line += " " + OperandText(image, ins.A) + " " + OperandText(image, ins.B) + " " + OperandText(image, ins.C);
		if(ins.Opcode == BOP_GOTO || ins.Opcode == BOP_IF || ins.Opcode == BOP_GOSUB)
			line += " @" + std::to_string(ins.Target);
		lines.push_back(line);
	}
	return lines;
}

std::string CompileError(const std::string& text)
{
	BASIC_IMAGE image;
	std::string error;
	if(BasicCompile(text, image, error))
		return "(compiled)";
	EXPECT_TRUE(image.Program.empty());
	return error;
}

std::string Syntax(int line, int column, const std::string& message, const std::string& source)
{
	return "SYNTAX ERROR parsing file on line " + std::to_string(line) + " at " + std::to_string(column) + "&" +
	       message + "&\"" + source + "\"";
}

TEST(BasicCompiler, EveryErrorMessageWithLineAndColumn)
{
	struct CASE {
		const char* source;
		std::string error;
	} cases[] = {
	    {"10 PRINT 1", Syntax(1, 8, "Invalid line number", "10 PRINT 1")},
	    {"10", Syntax(1, 2, "Invalid line number", "10")},
	    {"10:\n10:", Syntax(2, 3, "Label already exists", "10:")},
	    {"x = 1\n\nGOTO 20", "Missing label 20 called from line 3"},
	    {"10:\nGOSUB 10\nIF x = 1 THEN 30", "Missing label 30 called from line 3"},
	    {"PRINT \"abc\nx = 1", Syntax(1, 5, "Unterminated quote", "PRINT \"abc")},
	    {"x = 1\n  * 2", Syntax(2, 0, "Miss placed symbol", "  * 2")},
	    {"#", Syntax(1, 0, "Unknown symbol", "#")},
	    {"x = 1 \"abc\"", Syntax(1, 5, "Syntax error unknown keyword", "x = 1 \"abc\"")},
	    {"foo bar", Syntax(1, 0, "Invalid statement", "foo bar")},
	    {"x = 1.2.3", Syntax(1, 9, "Invalid number", "x = 1.2.3")},
	    {"x = 12abc", Syntax(1, 9, "Invalid number", "x = 12abc")},
	    {"x = (1 + 2", Syntax(1, 10, "Unmatched brace", "x = (1 + 2")},
	    {"x = ", Syntax(1, 4, "Invalid parameter", "x = ")},
	    {"x = 1 = 2", Syntax(1, 5, "Invalid double assignment", "x = 1 = 2")},
	    {"PRINT 1 = x", Syntax(1, 11, "Assignment to constant", "PRINT 1 = x")},
	    {"x = a > b", Syntax(1, 9, "Greater than operator used outside of IF", "x = a > b")},
	    {"IF a << b THEN 10", Syntax(1, 9, "Double operator used", "IF a << b THEN 10")},
	    {"IF a = 1 THEN IF b = 2 THEN 10",
	     Syntax(1, 16, "Compound IF statement not permitted", "IF a = 1 THEN IF b = 2 THEN 10")},
	    {"IF x == 1 THEN y = 2", Syntax(1, 9, "Expecting 'THEN'", "IF x == 1 THEN y = 2")},
	    {"GOTO x", Syntax(1, 6, "'GOTO' needs a fixed line number", "GOTO x")},
	    {"gosub abc", Syntax(1, 9, "'GOSUB' needs a fixed line number", "gosub abc")},
	    {"x = 1 THEN", Syntax(1, 10, "Misplaced 'THEN' instruction", "x = 1 THEN")},
	    {"to 5", Syntax(1, 2, "Misplaced 'To' instruction", "to 5")},
	    {"STEP", Syntax(1, 4, "Misplaced 'STEP' instruction", "STEP")},
	    {"FOR 5 TO 10", Syntax(1, 5, "'FOR' instruction error", "FOR 5 TO 10")},
	    {"NEXT \"a\"", Syntax(1, 8, "'NEXT' instruction error", "NEXT \"a\"")},
	    {"x = TimedDevCtrlOn 1 2",
	     Syntax(1, 22, "'TimedDevCtrlOn' instruction missing parameter", "x = TimedDevCtrlOn 1 2")},
	    {"x = DevCtrlType 1", Syntax(1, 17, "'DevCtrlType' instruction missing parameter", "x = DevCtrlType 1")},
	    {"Sleep", Syntax(1, 5, "'Sleep' instruction missing parameter", "Sleep")},
	    {"x = MID s 1", Syntax(1, 11, "'MID' instruction missing parameter", "x = MID s 1")},
	    // Line numbers count ":" as well as line ends; the column counts from the line's start.
	    {"a = 1\r\nb = 2 : c = 3 : d = 4 / ", Syntax(4, 9, "Invalid parameter", " d = 4 / ")},
	    // The comparisons =< and => do not exist.
	    {"IF a =< b THEN 10", Syntax(1, 7, "Invalid parameter", "IF a =< b THEN 10")},
	    // A comment is no PRINT item and no RETURN value.
	    {"PRINT 1 ' note", Syntax(1, 9, "Invalid parameter", "PRINT 1 ' note")},
	    {"RETURN ' note", Syntax(1, 8, "Invalid parameter", "RETURN ' note")},
	    {"PRINT 1; 2", Syntax(1, 8, "Invalid parameter", "PRINT 1; 2")},
	    {"x = \xC3\xA9", Syntax(1, 5, "Invalid parameter", "x = \xC3\xA9")},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(CompileError(c.source), c.error);
	}
}

TEST(BasicCompiler, ALongSourceLineIsQuotedCutWithAnEllipsis)
{
	const std::string head = Syntax(1, 0, "Invalid statement", "");
	const std::string prefix = head.substr(0, head.size() - 1); // up to the opening quote
	struct CASE {
		const char* name;
		std::string line;
	} cases[] = {
	    {"one huge line", "foo bar " + std::string(4 << 20, 'x')},
	    // The cut, three bytes before the limit for the ellipsis, falls inside the "é".
	    {"a two-byte character across the cut",
	     "foo bar " + std::string(kBasicQuotedLineBytes - 12, 'x') + "\xC3\xA9" + std::string(50, 'y')},
	    {"a second line stays out", "foo bar " + std::string(300, 'y') + "\nx = 1"},
	};
	for(CASE& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string error = CompileError(c.line);
		ASSERT_EQ(error.rfind(prefix, 0), 0u) << error.substr(0, 200);
		const std::string quoted = error.substr(prefix.size(), error.size() - prefix.size() - 1);
		EXPECT_EQ(error.back(), '"');
		EXPECT_LE(quoted.size(), kBasicQuotedLineBytes);
		ASSERT_GE(quoted.size(), 3u);
		EXPECT_EQ(quoted.substr(quoted.size() - 3), "\xE2\x80\xA6");
		EXPECT_EQ(c.line.rfind(quoted.substr(0, quoted.size() - 3), 0), 0u);
		EXPECT_TRUE(IsValidUtf8(error));
	}
	// A line of the limit's length is quoted whole.
	const std::string fits = "foo bar " + std::string(kBasicQuotedLineBytes - 8, 'z');
	EXPECT_EQ(CompileError(fits), Syntax(1, 0, "Invalid statement", fits));
}

TEST(BasicCompiler, AcceptedShapes)
{
	const char* sources[] = {
	    "",
	    "   \n\t\n  ",
	    "10\nPRINT 1\nGOTO 10",     // a label alone on its line
	    "Sleep 1000",               // no line end after the last statement
	    "x = 1   \ny = 2  \n   ",   // trailing blanks and a blank last line
	    "x = 1 ' note\nEND ' done", // comments after statements
	    "IF a <= b THEN 10\n10:",
	    "IF a >= b THEN x = 1 ; y = 2 : z = 3",
	    "x = 1 y = 2", // statements separated by blanks only
	    "SLEEP 10 : sleep 20 : sLeEp 30",
	    "(GOSUB 10)\nEND\n10: RETURN 5",
	    "x = -(-a) * --3",
	};
	for(const char* source : sources) {
		SCOPED_TRACE(source);
		EXPECT_EQ(CompileError(source), "(compiled)");
	}
}

TEST(BasicCompiler, InstructionsForExpressionsAndStatements)
{
	struct CASE {
		const char* source;
		std::vector<std::string> listing;
	} cases[] = {
	    {"x = a + b * c", {"MUL v2 v3 t1", "ADD v1 t1 t0", "LET v0 t0 v0"}},
	    {"x = (a + b) * c", {"ADD v1 v2 t0", "MUL t0 v3 t1", "LET v0 t1 v0"}},
	    {"x = a - b - c", {"SUB v1 v2 t0", "SUB t0 v3 t0", "LET v0 t0 v0"}},
	    // Constants fold, the same as on variables: 8 - 2 is 6 and 8 / 2 is 4.
	    {"x = 8 - 2", {"LET v0 #6 t0", "LET v0 t0 v0"}},
	    {"x = 8 / 2\ny = 10 / x", {"LET v0 #4 t0", "LET v0 t0 v0", "DIV #10 v0 t0", "LET v0 t0 v1"}},
	    {"x = -a", {"MUL v1 #-1 t0", "LET v0 t0 v0"}},
	    {"x = -3", {"LET v0 #-3 v0"}},
	    // Comparisons of constants fold to 1 or 0.
	    {"x = (2 = 2)\ny = (1 = 2)", {"LET v0 #1 v0", "LET v0 #0 v1"}},
	    // FOR without TO and STEP; NEXT.
	    {"FOR i = 1\nNEXT i", {"LET v0 #1 v0", "FOR #1 #4294967295 v0", "NEXT v0 v0 v0"}},
	    {"FOR i = 10 TO 1 STEP -2", {"LET v0 #10 v0", "FOR #-2 #1 v0"}},
	    // IF: the comparison jumps past the THEN part; ";" keeps statements in it, ":" not.
	    {"IF a > 1 THEN b = 1 ; c = 2 : d = 3", {"IF v0 #1 i2 @3", "LET v0 #1 v1", "LET v0 #2 v2", "LET v0 #3 v3"}},
	    {"IF a <> b THEN 20\n20:", {"IF v0 v1 i1 @2", "GOTO v0 v0 v0 @2"}},
	    {"IF s = \"on\" THEN END", {"IF v0 \"on\" i0 @2", "END v0 v0 v0"}},
	    // Labels stand for the next instruction.
	    {"10: x = 1\n20: GOTO 10", {"LET v0 #1 v0", "GOTO v0 v0 v0 @0"}},
	    // PRINT items, MID's two instructions, RETURN's default value.
	    {"PRINT \"a\" 1.5 b", {"PRINT \"a\" v0 v0", "ITEM #1.5 v0 v0", "ITEM v0 v0 v0"}},
	    // Items are computed before the PRINT, whose items follow it directly.
	    {"PRINT \"x=\" x + 1 x", {"ADD v0 #1 t1", "PRINT \"x=\" v0 v0", "ITEM t1 v0 v0", "ITEM v0 v0 v0"}},
	    {"s = MID \"abc\" 2 1", {"MID \"abc\" #2 u0", "MID #1 v0 u0", "LET v0 u0 s0"}},
	    {"RETURN", {"RETURN v0 v0 v0"}},
	    {"x = TimeMin + TimeSec + TimeDay",
	     {"MIN v0 v0 t0", "SEC v0 v0 t2", "ADD t0 t2 t1", "DAY v0 v0 t3", "ADD t1 t3 t1", "LET v0 t1 v0"}},
	    {"SetDevCtrlValue \"d\" 2 7", {"OP40 \"d\" #2 #7"}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.source);
		BASIC_IMAGE image;
		std::string error;
		ASSERT_TRUE(BasicCompile(c.source, image, error)) << error;
		EXPECT_EQ(Listing(image), c.listing);
	}
}

TEST(BasicCompiler, NamesConstantsAndTemporaries)
{
	BASIC_IMAGE image;
	std::string error;
	ASSERT_TRUE(BasicCompile("x = 1\ns = \"abc\"\nS = 2\nX = x + 1\nt = \"abc\"\ns = 5\nq = a*b+c*d", image, error))
	    << error;
	// Numeric names in any case (S is the numeric s); string names exactly; each
	// constant once.
	EXPECT_EQ(image.NumVarNames, (std::vector<std::string>{"x", "s", "t", "q", "a", "b", "c", "d"}));
	EXPECT_EQ(image.StrVarNames, (std::vector<std::string>{"s", "t"}));
	EXPECT_EQ(image.StrConsts, (std::vector<std::string>{"abc"}));
	EXPECT_EQ(image.NumConsts, (std::vector<double>{1, 2, 5}));
	// A name that became a string variable keeps its numeric slot, so no later numeric
	// variable (t, q, ...) shares it with the numeric s.
	EXPECT_EQ(Listing(image)[1], "LET v0 \"abc\" s0");
	EXPECT_EQ(Listing(image)[2], "LET v0 #2 v1");
	EXPECT_EQ(Listing(image)[5], "LET v0 \"abc\" s1");
	// The last statement list (two temporaries) counts in the high-water mark.
	EXPECT_EQ(image.NumTemps, 2);
}

TEST(BasicCompiler, HostileNestingIsRefused)
{
	EXPECT_NE(CompileError("x = " + std::string(5000, '(')).find("Unmatched brace"), std::string::npos);
	EXPECT_NE(CompileError("x = " + std::string(5000, '-') + "1").find("Invalid parameter"), std::string::npos);
	EXPECT_EQ(CompileError("x = " + std::string(100, '(') + "1" + std::string(100, ')')), "(compiled)");
}

} // namespace
