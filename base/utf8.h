#pragma once

#include <string>
#include <string_view>

// SanitizeUtf8 returns `text` with every byte sequence that is not well-formed UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) replaced by
// U+FFFD. Valid input comes back unchanged.
std::string SanitizeUtf8(std::string_view text);

// Utf8SequenceLength gives the length of the well-formed sequence that starts at text[at]
// (1 for ASCII), or 0 when the bytes there are not well-formed UTF-8.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// IsValidUtf8 reports whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// CutText returns `text` unchanged when it has at most `maxBytes` bytes; otherwise its
// start followed by "…" (U+2026), `maxBytes` bytes at most in all (`maxBytes` is at least
// 3, the ellipsis). The cut falls on a character boundary: a UTF-8 sequence is never split.
// For quoting outside text (a source line, a file's content) in messages and logs.
std::string CutText(std::string_view text, size_t maxBytes);
