#pragma once

#include <string>
#include <string_view>

// ToHex writes every byte of `bytes` as two lower-case hexadecimal digits.
std::string ToHex(std::string_view bytes);

// FromHexLenient pairs the hexadecimal digits of `text` back into bytes; characters that
// are not hexadecimal digits are skipped and an odd last digit is dropped.
std::string FromHexLenient(std::string_view text);
