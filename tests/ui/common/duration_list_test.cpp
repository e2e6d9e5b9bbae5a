/*
 * Checks the list of durations in both directions: from stored seconds to the selected entry, and
 * from the chosen entry back to seconds that select it again.
 */
#include "ui/common/duration_list.h"

#include <gtest/gtest.h>

#include <QComboBox>

TEST(DurationList, FillsSelectsAndReadsBack)
{
	struct ROW {
		int seconds;
		bool permanent, automatic;
		int count, index;
		const char* shown;
	};
	// Seconds between two entries select the next longer one: 3 gives 5 second and 7201 gives 4
	// hour. Values such as -1 or 100000 fall on the last entry, which is Automatic where that is
	// offered; without it, -1 gives 1 day.
	const ROW rows[] = {
	    {0, true, false, 21, 0, "Permanent"},       {0, false, true, 22, 0, "None"},
	    {3, true, false, 21, 3, "5 second"},        {7201, false, false, 21, 16, "4 hour"},
	    {-1, false, true, 22, 21, "Automatic"},     {-1, false, false, 21, 20, "1 day"},
	    {100000, false, true, 22, 21, "Automatic"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.shown);
		QComboBox list;
		EXPECT_EQ(DurationList(&list, row.seconds, row.permanent, row.automatic), row.index);
		EXPECT_EQ(list.count(), row.count);
		EXPECT_EQ(list.currentText().toStdString(), row.shown);
	}
}

TEST(DurationList, ChosenEntryStoresItsSecondsAndIsFoundAgain)
{
	for(const int index : {0, 16, 17, 18, 21}) {
		QComboBox list;
		DurationList(&list, 0, false, true);
		list.setCurrentIndex(index);
		const int stored = DurationListSeconds(&list);
		QComboBox reopened;
		EXPECT_EQ(DurationList(&reopened, stored, false, true), index) << "stored " << stored;
	}
	QComboBox list;
	DurationList(&list, 14400, true, false);
	EXPECT_EQ(DurationListSeconds(&list), 14400);
}
