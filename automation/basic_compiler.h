#pragma once

// BasicCompile: turns a program text into instructions. The first error stops the
// compile; `error` then holds the user's message ("SYNTAX ERROR parsing file on line %d
// at %d&message&"source line"", or the missing-label message). Never throws.

#include <string>
#include <string_view>

#include "automation/basic_program.h"

// Keywords by number (1 to 43; 0 and 44 are empty), as the error messages print them.
inline constexpr int kBasicKeywordCount = 45;
extern const char* const kBasicKeywords[kBasicKeywordCount];

[[nodiscard]] bool BasicCompile(std::string_view text, BASIC_IMAGE& image, std::string& error);
