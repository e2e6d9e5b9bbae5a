/*
 * Checks a general pick list that is filled from rows carrying an index of their own. The caller
 * runs the dialog, looks at the result code and then asks CursorIndex() for the index stored with
 * the cursor row, not for its position. For example, the cursor on position 1 gives 2.
 */
#include "ui/devices/with_list_win.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

// Rows that stand for indexes other than their positions, as a filtered list's rows do.
const std::vector<LIST_ROW> kRows = {
    {{"Relay", "Active"}, 1},
    {{"Light", ""}, 2},
};

} // namespace

TEST(WithListWin, ShowsTheRowsUnderTheColumns)
{
	WithListWin dialog("Pick one", {"Control name", "State"}, kRows);
	EXPECT_EQ(dialog.objectName(), "ListWin");
	EXPECT_EQ(dialog.windowTitle(), "Pick one");
	QTreeWidget* list = Control<QTreeWidget>(dialog, "List");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->columnCount(), 2);
	EXPECT_EQ(list->headerItem()->text(1), "State");
	ASSERT_EQ(list->topLevelItemCount(), 2);
	EXPECT_EQ(list->topLevelItem(1)->text(0), "Light");
	EXPECT_EQ(list->topLevelItem(0)->text(1), "Active");
	if(QPushButton* ok = Control<QPushButton>(dialog, "ok")) {
		EXPECT_EQ(ok->text(), "Enter");
	}
	if(QPushButton* cancel = Control<QPushButton>(dialog, "cancel")) {
		EXPECT_EQ(cancel->text(), "Cancel");
	}
}

TEST(WithListWin, EndsWithTheCursorRowsIndex)
{
	struct CASE {
		const char* name;
		int cursor;         // row to put the cursor on, -1 none
		const char* action; // a button, or "double" for a double click on the cursor row
		int result;
		int index;
	} cases[] = {
	    {"Enter on the second row", 1, "ok", QDialog::Accepted, 2},
	    {"double click acts as Enter", 0, "double", QDialog::Accepted, 1},
	    {"Enter without a cursor", -1, "ok", QDialog::Accepted, -1},
	    {"Cancel", 1, "cancel", QDialog::Rejected, 2},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WithListWin dialog("Pick one", {"Control name", "State"}, kRows);
		AnswerNextDialog<WithListWin>([&](WithListWin& d) {
			QTreeWidget* list = d.List();
			// A null item removes the cursor, and CursorIndex() then gives -1 even though Enter
			// still accepts.
			list->setCurrentItem(c.cursor < 0 ? nullptr : list->topLevelItem(c.cursor));
			if(std::string(c.action) == "double")
				emit list->itemDoubleClicked(list->currentItem(), 0);
			else if(QPushButton* b = Control<QPushButton>(d, c.action))
				b->click();
		});
		EXPECT_EQ(dialog.exec(), c.result);
		// Cancel leaves the cursor's index readable, here 2, so callers must test the result code
		// before using it.
		EXPECT_EQ(dialog.CursorIndex(), c.index);
	}
}
