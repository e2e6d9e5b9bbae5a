#include "tests/support/test_hex.h"

#include "base/hex.h"

std::vector<std::uint8_t> HexBytes(std::string_view hex)
{
	std::string bytes = FromHexLenient(hex);
	return {bytes.begin(), bytes.end()};
}

std::string HexString(std::span<const std::uint8_t> bytes)
{
	return ToHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

::testing::AssertionResult BytesEqual(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual)
{
	if(expected.size() == actual.size() && std::equal(expected.begin(), expected.end(), actual.begin()))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "\n  expected: " << HexString(expected)
	                                     << "\n  actual:   " << HexString(actual);
}
