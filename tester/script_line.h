#pragma once

// One line of a test script: a command word and up to four tab-separated fields.

#include <string>

struct SCRIPT_FIELDS {
	std::string f1, f2, f3, f4;
	bool bang = false; // "!" just before the first tab
};

// Splits `line` at its unquoted tabs. F1 keeps its double quotes; F2 to F4 lose one
// enclosing pair.
SCRIPT_FIELDS SplitLine(const std::string& line);

// The integer at the start of `text` the way atoi reads it (0 when there is none).
int ScriptInt(const std::string& text);

// `text` without one trailing and then one leading double quote.
std::string TrimPathQuotes(std::string text);

// The letter at `at` of `line` in upper case; 0 past the end.
char UpperAt(const std::string& line, size_t at);
