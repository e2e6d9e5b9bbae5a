#pragma once

// Small text helpers: reading the hexadecimal keys of tree and list rows,
// laying out payload texts (JSON, XML, key=value lists) for display, and escaping outside
// text for the log. They never fail: any input gives an output.

#include <cstdint>
#include <string>
#include <string_view>

// ScanHex reads the leading hexadecimal digits of `text` as one number, stopping at the
// first other character. `outCount`, when given, receives the number of digits read.
// More than 16 digits keep the value of the last 16 (the value shifts and overflows).
[[nodiscard]] std::uint64_t ScanHex(std::string_view text, std::uint32_t* outCount = nullptr);

// PrettyJson breaks a JSON text into lines, one value per line, indented by four spaces a
// level. Places that already hold a line break are copied as they are. Strings are copied
// unchanged, backslash escapes included, so valid JSON stays valid JSON. Indentation stops
// growing at kMaxPrettyDepth levels so that a payload of nested brackets cannot blow up
// the output.
[[nodiscard]] std::string PrettyJson(std::string_view text);

// PrettyXml lays out an XML text with every "<" and ">" on a line break, in the same way
// (a plain character pass, not an XML parser).
[[nodiscard]] std::string PrettyXml(std::string_view text);

// PrettyKeyValues spaces "=" and breaks lines after ";" (indented) and "," outside double
// quotes, for link-format and similar key=value lists.
[[nodiscard]] std::string PrettyKeyValues(std::string_view text);

inline constexpr int kMaxPrettyDepth = 16;

// EscapeControls writes the control characters of outside text (C0 but TAB, CR and LF,
// and DEL) as "\x00".."\x1f", "\x7f", and each byte that is not part of well-formed UTF-8
// (RFC 3629) as "\x80".."\xff", so that a log line shown in a list or a terminal never
// carries them raw and a log file stays UTF-8 text. Well-formed characters are copied
// unchanged.
[[nodiscard]] std::string EscapeControls(std::string_view text);
// WithControlsEscaped gives `text` itself when EscapeControls would leave it unchanged,
// else EscapeControls(text) kept in `store`: the clean text of nearly every line is not
// copied.
[[nodiscard]] const std::string& WithControlsEscaped(const std::string& text, std::string& store);
