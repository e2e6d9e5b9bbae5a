#pragma once

// BasicCompile: turns a program text into instructions. The first error stops the
// compile; `error` then holds the user's message ("SYNTAX ERROR parsing file on line %d
// at %d&message&"source line"", or the missing-label message). Never throws.
// The source line is quoted up to kBasicQuotedLineBytes bytes, a longer one cut with "…":
// the error is logged, printed and shown in a message box, and a program may be one huge
// line.

#include <cstddef>
#include <string>
#include <string_view>

#include "automation/basic_program.h"

// Keywords by number (1 to 43; 0 and 44 are empty), as the error messages print them.
inline constexpr int kBasicKeywordCount = 45;
inline constexpr size_t kBasicQuotedLineBytes = 120;
extern const char* const kBasicKeywords[kBasicKeywordCount];

[[nodiscard]] bool BasicCompile(std::string_view text, BASIC_IMAGE& image, std::string& error);
