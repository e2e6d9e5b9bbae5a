/*
 * Checks that the mask helpers give all ones or all zeros just where the plain operator gives true
 * or false, and that CtMemEqual notices one changed bit at any index.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "security/crypto/const_time.h"

namespace {

// Each mask helper against the plain operator over boundary values.
TEST(ConstTime, MasksMatchPlainOperators)
{
	// Neighbours of 0, the top bit and the maximum: 0x7fffffff is below 0x80000000 unsigned, but
	// above it when read as signed.
	const std::uint32_t values[] = {0, 1, 2, 0x7ffffffe, 0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe, 0xffffffff};
	for(std::uint32_t a : values) {
		EXPECT_EQ(CtIsZero(a), a == 0 ? 0xffffffffu : 0u) << a;
		for(std::uint32_t b : values) {
			SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
			EXPECT_EQ(CtEq(a, b), a == b ? 0xffffffffu : 0u);
			EXPECT_EQ(CtLt(a, b), a < b ? 0xffffffffu : 0u);
			EXPECT_EQ(CtSelect(0xffffffffu, a, b), a);
			EXPECT_EQ(CtSelect(0, a, b), b);
		}
	}
}

TEST(ConstTime, MemEqualFindsADifferenceAnywhere)
{
	std::vector<std::uint8_t> a(33, 0x5c), b = a;
	EXPECT_TRUE(CtMemEqual(a.data(), b.data(), a.size()));
	EXPECT_TRUE(CtMemEqual(a.data(), b.data(), 0));
	for(size_t i = 0; i < a.size(); i++) {
		// One bit changes per round; b is restored afterwards.
		b[i] ^= 0x80;
		EXPECT_FALSE(CtMemEqual(a.data(), b.data(), a.size())) << i;
		b[i] = a[i];
	}
}

} // namespace
