#pragma once

#include <string>
#include <string_view>

// SanitizeUtf8 returns `text` with every byte sequence that is not well-formed UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) replaced by
// U+FFFD. Valid input comes back unchanged.
std::string SanitizeUtf8(std::string_view text);

// IsValidUtf8 reports whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
