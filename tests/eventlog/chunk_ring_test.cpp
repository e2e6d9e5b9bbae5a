#include "eventlog/chunk_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>

#include "eventlog/page_memory.h"

namespace {

// Eight records a chunk, so that a few dozen records cross many chunk ends.
using SMALL_RING = CHUNK_RING<std::uint64_t, 64>;

void ExpectSame(const SMALL_RING& ring, const std::deque<std::uint64_t>& expected)
{
	ASSERT_EQ(ring.size(), expected.size());
	for(size_t i = 0; i < expected.size(); ++i)
		ASSERT_EQ(ring[i], expected[i]) << "record " << i;
}

TEST(ChunkRing, KeepsItsRecordsInOrderThroughAppendsDropsAndCuts)
{
	// Each step appends, then drops from the front or cuts the back, across chunk ends and
	// down to empty and back.
	const struct {
		int append;
		int popFront;
		int truncateTo; // -1: no cut
	} steps[] = {
	    {3, 0, -1},  {5, 0, -1}, {1, 2, -1}, {20, 7, -1}, {0, 0, 12},  {9, 8, -1},
	    {0, 13, -1}, {4, 0, -1}, {0, 4, -1}, {17, 0, 5},  {30, 1, -1}, {0, 34, -1},
	};
	SMALL_RING ring;
	std::deque<std::uint64_t> expected;
	std::uint64_t next = 0;
	for(const auto& s : steps) {
		SCOPED_TRACE(next);
		for(int i = 0; i < s.append; ++i, ++next) {
			ring.push_back(next);
			expected.push_back(next);
		}
		ring.pop_front(static_cast<size_t>(s.popFront));
		expected.erase(expected.begin(), expected.begin() + s.popFront);
		if(s.truncateTo >= 0) {
			ring.truncate(static_cast<size_t>(s.truncateTo));
			expected.resize(static_cast<size_t>(s.truncateTo));
		}
		ExpectSame(ring, expected);
		EXPECT_LE(ring.Chunks(), expected.size() / SMALL_RING::kChunk + 2);
	}
	EXPECT_TRUE(ring.empty());
	EXPECT_EQ(ring.Chunks(), 0u);
}

TEST(ChunkRing, AFullQueueWrapsRoundInTheChunksItHas)
{
	// A queue kept at 40 records: new records go into the chunks the dropped ones left.
	SMALL_RING ring;
	std::deque<std::uint64_t> expected;
	for(std::uint64_t i = 0; i < 40; ++i) {
		ring.push_back(i);
		expected.push_back(i);
	}
	for(std::uint64_t i = 40; i < 2000; ++i) {
		ring.push_back(i);
		expected.push_back(i);
		if(i % 5 == 0) {
			ring.pop_front(5);
			expected.erase(expected.begin(), expected.begin() + 5);
		}
		ASSERT_LE(ring.Chunks() + ring.SpareChunks(), 40 / SMALL_RING::kChunk + 4) << "at " << i;
	}
	ExpectSame(ring, expected);
	ring.pop_front(1000);
	EXPECT_TRUE(ring.empty());
	ring.push_back(7);
	EXPECT_EQ(ring[0], 7u);
}

TEST(Pages, AreZeroedWritableAndMoveTheirOwnership)
{
	for(const size_t size : {size_t{1}, size_t{5000}, kLargePage, 3 * kLargePage + 1}) {
		SCOPED_TRACE(size);
		PAGES pages(size);
		ASSERT_TRUE(pages);
		ASSERT_GE(pages.size(), size);
		EXPECT_EQ(pages.data()[0], 0);
		EXPECT_EQ(pages.data()[size - 1], 0);
		std::memset(pages.data(), 'x', pages.size());
		PAGES moved(std::move(pages));
		EXPECT_FALSE(pages);
		EXPECT_EQ(moved.data()[size - 1], 'x');
		pages = std::move(moved);
		EXPECT_EQ(pages.data()[0], 'x');
	}
	PAGES none(0);
	EXPECT_FALSE(none);
}

} // namespace
