// The order of an observation's notifications: RFC 7641 section 3.4.

#include "devices/observe_order.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kHalf = 1u << 23;
constexpr std::uint32_t kMax = (1u << 24) - 1;
constexpr std::int64_t kT1 = 5'000'000;

TEST(ObserveOrder, NewerByNumberOrByTime)
{
	// Rows follow the three conditions of RFC 7641 section 3.4 and their edges.
	struct CASE {
		const char* name;
		std::uint32_t v1, v2;
		std::int64_t afterMs; // T2 - T1
		bool newer;
	};
	const CASE cases[] = {
	    {"next number", 1000, 1001, 0, true},
	    {"lower number", 1000, 500, 0, false},
	    {"same number", 1000, 1000, 0, false},
	    {"just under half the range ahead", 0, kHalf - 1, 0, true},
	    {"half the range ahead", 0, kHalf, 0, false},
	    {"wrapped past the top", kMax, 0, 0, true},
	    {"wrapped, far past the top", kMax - 5, 10, 0, true},
	    {"before the top, seen after the wrap", 0, kMax, 0, false},
	    {"more than half the range behind: wrapped", kHalf + 1, 0, 0, true},
	    {"half the range behind", kHalf, 0, 0, false},
	    {"only the low 24 bits count", 5, (1u << 24) + 6, 0, true},
	    {"older, at 128 s", 1000, 500, 128'000, false},
	    {"older, after 128 s", 1000, 500, 128'001, true},
	    {"same number, after 128 s", 7, 7, 200'000, true},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(ObserveNewer(c.v1, kT1, c.v2, kT1 + c.afterMs), c.newer);
	}
}

TEST(ObserveOrder, TakesOnlyNewerAndStartsAfreshOnReset)
{
	OBSERVE_ORDER order;
	EXPECT_TRUE(order.Take(1000, kT1)) << "the first is taken";
	EXPECT_FALSE(order.Take(500, kT1 + 1));
	EXPECT_FALSE(order.Take(999, kT1 + 2)) << "still compared with 1000, not with the refused 500";
	EXPECT_TRUE(order.Take(1001, kT1 + 3));
	// The 128 s count from the newest taken, not from the last refused.
	EXPECT_FALSE(order.Take(3, kT1 + 3 + 128'000));
	EXPECT_TRUE(order.Take(3, kT1 + 3 + 128'001));
	EXPECT_FALSE(order.Take(2, kT1 + 3 + 128'002)) << "3 is the newest now";
	order.Reset();
	EXPECT_TRUE(order.Take(1, kT1 + 3 + 128'003)) << "a new registration takes its first whatever its number";
	EXPECT_FALSE(order.Take(1, kT1 + 3 + 128'004));
}

} // namespace
