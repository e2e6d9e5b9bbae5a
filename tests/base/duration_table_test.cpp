/*
 * Pins the duration table in three directions: seconds to an index, an index back to seconds, and
 * an index to its label. The boolean passed along decides whether a search by seconds may end at
 * the automatic entry.
 */
#include "base/duration_table.h"

#include <gtest/gtest.h>

#include <climits>

TEST(DurationTable, SecondsSelectTheExactOrNextLongerEntry)
{
	// Between two entries the longer one wins: 6 seconds gives index 4, as 10 does, and 11 moves
	// on to 5. Past 86400 nothing longer exists, so the result is 21 with the automatic entry and
	// 20 without; negative seconds end the same way.
	struct ROW {
		int seconds;
		int withAutomatic, withoutAutomatic;
	};
	// Every boundary of the selection: the last value of a range and the first of the next.
	const ROW rows[] = {
	    {0, 0, 0},       {1, 1, 1},         {2, 2, 2},       {3, 3, 3},       {5, 3, 3},        {6, 4, 4},
	    {10, 4, 4},      {11, 5, 5},        {15, 5, 5},      {16, 6, 6},      {20, 6, 6},       {21, 7, 7},
	    {30, 7, 7},      {31, 8, 8},        {60, 8, 8},      {61, 9, 9},      {120, 9, 9},      {121, 10, 10},
	    {300, 10, 10},   {301, 11, 11},     {600, 11, 11},   {601, 12, 12},   {1200, 12, 12},   {1201, 13, 13},
	    {1800, 13, 13},  {1801, 14, 14},    {3600, 14, 14},  {3601, 15, 15},  {7200, 15, 15},   {7201, 16, 16},
	    {14400, 16, 16}, {14401, 17, 17},   {21600, 17, 17}, {21601, 18, 18}, {28800, 18, 18},  {28801, 19, 19},
	    {43200, 19, 19}, {43201, 20, 20},   {86400, 20, 20}, {86401, 21, 20}, {100000, 21, 20}, {INT_MAX, 21, 20},
	    {-1, 21, 20},    {INT_MIN, 21, 20},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.seconds);
		EXPECT_EQ(DurationIndex(row.seconds, true), row.withAutomatic);
		EXPECT_EQ(DurationIndex(row.seconds, false), row.withoutAutomatic);
	}
}

TEST(DurationTable, EveryEntryRoundTripsThroughItsSeconds)
{
	for(int index = 0; index < kDurationCount; index++) {
		SCOPED_TRACE(DurationLabel(index, true));
		EXPECT_EQ(DurationIndex(DurationSeconds(index), true), index);
		// Its -1 seconds lead back to it only when the automatic entry is allowed; otherwise they
		// give 20.
		if(index != kDurationAutomatic) {
			EXPECT_EQ(DurationIndex(DurationSeconds(index), false), index);
		}
	}
	EXPECT_EQ(DurationSeconds(0), 0);
	EXPECT_EQ(DurationSeconds(kDurationAutomatic), -1);
	// An index outside the table gives 0, which the result alone cannot tell from index 0.
	EXPECT_EQ(DurationSeconds(-1), 0);
	EXPECT_EQ(DurationSeconds(kDurationCount), 0);
}

TEST(DurationTable, LabelsAsUsersKnowThem)
{
	// The flag changes the wording of index 0, but does not blank the automatic label below.
	EXPECT_EQ(DurationLabel(0, true), "Permanent");
	EXPECT_EQ(DurationLabel(0, false), "None");
	EXPECT_EQ(DurationLabel(2, true), "2 second");
	EXPECT_EQ(DurationLabel(9, true), "2 minutes");
	EXPECT_EQ(DurationLabel(15, true), "2 hour");
	EXPECT_EQ(DurationLabel(19, true), "12 hour");
	EXPECT_EQ(DurationLabel(20, false), "1 day");
	EXPECT_EQ(DurationLabel(kDurationAutomatic, false), "Automatic");
	EXPECT_EQ(DurationLabel(kDurationCount, false), "");
}
