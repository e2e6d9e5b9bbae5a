/*
 * Checks the rule list dialog through its named widgets: column titles and texts, which buttons
 * are enabled, and where the cursor lands after a refill. Rows supplies the list contents. The one
 * test walks a single dialog through its states, so each step starts from the cursor the step
 * before it left.
 */
#include "ui/automation/with_rules_win.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

// The first field holds markup that the list must keep as literal text.
std::vector<RULE_ROW> Rows(int count)
{
	std::vector<RULE_ROW> rows;
	for(int i = 0; i < count; i++)
		rows.push_back({"<i>Dev</i> - " + std::to_string(i), "> 25", "do", "Pump", "On", ""});
	return rows;
}

TEST(WithRulesWin, RowsButtonsAndRefill)
{
	WithRulesWin dialog(Rows(3));
	EXPECT_EQ(dialog.objectName(), "RulesWin");
	EXPECT_EQ(dialog.windowTitle(), "Rule Settings");
	QTreeWidget* list = Control<QTreeWidget>(dialog, "List");
	QStringList headers;
	for(int c = 0; c < list->columnCount(); c++)
		headers << list->headerItem()->text(c);
	EXPECT_EQ(headers.join(","), "Condition,When,More,Action,Does,With");
	EXPECT_EQ(dialog.RowCount(), 3);
	EXPECT_EQ(list->topLevelItem(2)->text(0), "<i>Dev</i> - 2");
	for(const char* name : {"New", "Export", "Import", "Help", "cancel"})
		EXPECT_TRUE(Control<QPushButton>(dialog, name)->isEnabled()) << name;
	QPushButton* edit = Control<QPushButton>(dialog, "Edit");
	QPushButton* del = Control<QPushButton>(dialog, "Del");
	EXPECT_FALSE(edit->isEnabled());
	EXPECT_FALSE(del->isEnabled());

	list->setCurrentItem(list->topLevelItem(1));
	EXPECT_TRUE(edit->isEnabled());
	EXPECT_TRUE(del->isEnabled());
	int edits = 0;
	QObject::connect(&dialog, &WithRulesWin::EditRequested, [&edits] { edits++; });
	edit->click();
	EXPECT_EQ(edits, 1);

	// A refill keeps the cursor on its row when that row is still there.
	dialog.SetRows(Rows(5));
	EXPECT_EQ(dialog.RowCount(), 5);
	EXPECT_EQ(dialog.CursorRow(), 1);
	// With a row given, the cursor moves there instead of staying on row 1. The next refill has
	// just rows 0 and 1, so row 4 is gone, the cursor becomes -1 and Edit is disabled again.
	dialog.SetRows(Rows(5), 4);
	EXPECT_EQ(dialog.CursorRow(), 4);
	dialog.SetRows(Rows(2));
	EXPECT_EQ(dialog.CursorRow(), -1);
	EXPECT_FALSE(edit->isEnabled());
}

} // namespace
