#pragma once

// PEM armour (RFC 7468) and the Base64 alphabet of RFC 4648 section 4, for keys and
// certificates.

#include <cstddef>
#include <string>
#include <string_view>

// Base64Encode: standard alphabet with '=' padding, one line.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);
// Base64Decode: skips white space; false on any other character outside the alphabet,
// on misplaced padding or on a length that is not a whole number of quanta.
[[nodiscard]] bool Base64Decode(std::string_view text, std::string& out);

// PemArmour: "-----BEGIN label-----", the Base64 of der in lines of 64 characters and the
// end line, each line ended by CR LF.
[[nodiscard]] std::string PemArmour(std::string_view label, std::string_view der);

// A block found by PemFind: positions in the searched text.
struct PEM_BLOCK {
	std::size_t begin = 0;     // start of the begin line
	std::size_t bodyBegin = 0; // first character after the begin line's line break
	std::size_t bodyEnd = 0;   // start of the matching end line (the text's end without one)
	std::size_t end = 0;       // first character after the end line
	bool found = false;
};
// PemFind: the first block of `label` at or after `from`.
[[nodiscard]] PEM_BLOCK PemFind(std::string_view text, std::string_view label, std::size_t from = 0);
