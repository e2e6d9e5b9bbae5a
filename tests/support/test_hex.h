#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

// Bytes spelled as hexadecimal in a test ("01 ff 0a"; blanks and colons are skipped).
std::vector<std::uint8_t> HexBytes(std::string_view hex);
std::string HexString(std::span<const std::uint8_t> bytes);

// Compares byte sequences and prints both in hex on a mismatch.
::testing::AssertionResult BytesEqual(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual);
#define EXPECT_BYTES_EQ(expected, actual) EXPECT_TRUE(BytesEqual((expected), (actual)))
