/*
 * Runs the export dialog as a user would and checks the separator characters it hands back. The
 * list tests fill a bare combo box with FillSeparators and read it through SelectedSeparator,
 * while the dialog tests queue an answer with AnswerNextDialog and then call exec(). The answer
 * has to be queued first, because exec() does not return until the dialog closes.
 */
#include "ui/settings/with_export_win.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "tests/support/next_dialog.h"

namespace {

TEST(WithExportWin, SeparatorListsHoldTheNineteenCharacters)
{
	QComboBox list;
	// The second argument is the index chosen after filling: 1 selects "Line Feed" here, and 3
	// selects the comma further down.
	FillSeparators(&list, 1);
	ASSERT_EQ(list.count(), 19);
	EXPECT_EQ(list.itemText(0), "Tab");
	EXPECT_EQ(list.itemText(1), "Line Feed");
	EXPECT_EQ(list.itemText(2), "Carriage Return");
	EXPECT_EQ(list.itemText(7), "\\");
	EXPECT_EQ(SelectedSeparator(&list), '\n');
	// 18 is the last of the nineteen entries.
	list.setCurrentIndex(18);
	EXPECT_EQ(SelectedSeparator(&list), '+');
	// With no entry selected the result is the null character, which thus means "no separator
	// chosen".
	list.setCurrentIndex(-1);
	EXPECT_EQ(SelectedSeparator(&list), '\0');

	// Filling again replaces the entries rather than adding to them.
	FillSeparators(&list, 3);
	EXPECT_EQ(list.count(), 19);
	EXPECT_EQ(SelectedSeparator(&list), ',');
}

// The dialog opens on the record's separators, the user picks entries by their text, and
// Export hands back what was picked.
TEST(WithExportWin, ExportHandsBackTheChosenSeparators)
{
	// One run of the dialog: the record it opens with, what it must show, what the user picks and
	// what must come back.
	struct CASE {
		const char* name;
		LOG_EXPORT start;
		const char* shownColumn; // the entries shown on opening
		const char* shownLine;
		const char* pickColumn; // the entries picked, nullptr: left as shown
		const char* pickLine;
		LOG_EXPORT expected;
	};
	// An empty record `{}` opens on Tab and Line Feed. In the last case 'x' matches no entry, so
	// the column list shows nothing and returns '\0', while ';' is found and kept.
	const CASE cases[] = {
	    {"defaults kept", {}, "Tab", "Line Feed", nullptr, nullptr, {'\t', '\n'}},
	    {"both changed", {}, "Tab", "Line Feed", "$", "%", {'$', '%'}},
	    {"first and last entries", {'\t', '+'}, "Tab", "+", "+", "Tab", {'+', '\t'}},
	    {"carriage return and backslash", {'\r', '\\'}, "Carriage Return", "\\", nullptr, nullptr, {'\r', '\\'}},
	    {"a separator not offered opens with no entry", {'x', ';'}, "", ";", nullptr, nullptr, {'\0', ';'}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WithExportWin dialog(c.start);
		AnswerNextDialog<WithExportWin>([&c](WithExportWin& d) {
			QComboBox* columns = Control<QComboBox>(d, "ColSeparator");
			QComboBox* lines = Control<QComboBox>(d, "LineSeparator");
			QPushButton* exportButton = Control<QPushButton>(d, "Export");
			// This stops the answer before a missing control is used through a null pointer.
			ASSERT_TRUE(columns && lines && exportButton);
			EXPECT_EQ(columns->currentText(), c.shownColumn);
			EXPECT_EQ(lines->currentText(), c.shownLine);
			// A null pointer means the user leaves the list alone, so the result must come from
			// the opening record.
			if(c.pickColumn)
				columns->setCurrentIndex(columns->findText(c.pickColumn));
			if(c.pickLine)
				lines->setCurrentIndex(lines->findText(c.pickLine));
			exportButton->click();
		});
		// Without acceptance the result below would say nothing about Export, so the test ends
		// here.
		ASSERT_EQ(dialog.exec(), QDialog::Accepted);
		const LOG_EXPORT result = dialog.Result();
		EXPECT_EQ(result.ColumnSeparator, c.expected.ColumnSeparator);
		EXPECT_EQ(result.LineSeparator, c.expected.LineSeparator);
	}
}

TEST(WithExportWin, CancelRejectsAndTheAccessorsSelectByCharacter)
{
	WithExportWin dialog(LOG_EXPORT{});
	dialog.SetColumnSeparator('#');
	dialog.SetLineSeparator('\r');
	// The setters take a character but the list shows its name: '\r' appears as "Carriage Return",
	// while '#' appears as itself.
	EXPECT_EQ(Control<QComboBox>(dialog, "ColSeparator")->currentText(), "#");
	EXPECT_EQ(Control<QComboBox>(dialog, "LineSeparator")->currentText(), "Carriage Return");
	EXPECT_EQ(dialog.Result().ColumnSeparator, '#');
	EXPECT_EQ(dialog.Result().LineSeparator, '\r');

	AnswerNextDialog<WithExportWin>([](WithExportWin& d) {
		QPushButton* cancel = Control<QPushButton>(d, "Cancel");
		ASSERT_NE(cancel, nullptr);
		cancel->click();
	});
	EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(WithExportWin, EveryControlHasAName)
{
	WithExportWin dialog(LOG_EXPORT{});
	EXPECT_EQ(dialog.objectName(), "ExportWin");
	EXPECT_EQ(dialog.windowTitle(), "Export Log");
	// Tests reach controls through their object names, so an unnamed one could not be found by
	// Control.
	for(QWidget* control : dialog.findChildren<QComboBox*>())
		EXPECT_FALSE(control->objectName().isEmpty());
	for(QPushButton* control : dialog.findChildren<QPushButton*>())
		EXPECT_FALSE(control->objectName().isEmpty()) << control->text().toStdString();
}

} // namespace
