/*
 * Drives the dialog that lists a device's controls. It holds rows and buttons but changes no
 * control itself: a button or a double click emits a signal, and the caller answers through
 * SetRow, RemoveRow, AppendRow and EnableButtons. The tests record the signals in order, call
 * those methods as a caller would and compare the rows as text. Selection and cursor are treated
 * as two separate states, since either one is enough to act on.
 */
#include "ui/devices/with_device_controls_win.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

// One name carries markup, which must show up unchanged in the cells, and one description is
// empty, which must leave an empty cell and not shift the columns.
const std::vector<CONTROL_ROW> kThree = {
    {"Porch <b>light</b>", "/3311/0", "by the door"},
    {"Pump", "/3306/1", ""},
    {"Gate", "/gate", "main gate"},
};

std::vector<std::string> Cells(const WithDeviceControlsWin& dialog)
{
	std::vector<std::string> out;
	for(int r = 0; r < dialog.RowCount(); r++) {
		const QTreeWidgetItem* item = dialog.List()->topLevelItem(r);
		out.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
	}
	return out;
}

// The enabled state of the four action buttons as "Edit Del All New", + or - each.
std::string Enabled(WithDeviceControlsWin& dialog)
{
	std::string out;
	// A button that cannot be found adds no sign, so the string comes out shorter than four and
	// the comparison fails.
	for(const char* name : {"Edit", "Del", "All", "New"})
		if(QPushButton* b = Control<QPushButton>(dialog, name))
			out += b->isEnabled() ? "+" : "-";
	return out;
}

std::vector<int> SelectedRows(const WithDeviceControlsWin& dialog)
{
	// The rows are collected from top to bottom, so they compare with a sorted list whatever order
	// they were selected in.
	std::vector<int> rows;
	for(int r = 0; r < dialog.RowCount(); r++)
		if(dialog.IsSelected(r))
			rows.push_back(r);
	return rows;
}

} // namespace

TEST(WithDeviceControlsWin, ShowsOneRowPerControlAndEnablesByWhetherThereAreAny)
{
	// With an empty list there is nothing to edit, delete or select, so New is the one action left
	// enabled.
	struct CASE {
		const char* name;
		std::vector<CONTROL_ROW> rows;
		std::string enabled;
	} cases[] = {
	    {"no controls: only New..", {}, "---+"},
	    {"controls: every button", kThree, "++++"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WithDeviceControlsWin dialog(c.rows);
		EXPECT_EQ(dialog.objectName(), "DeviceControlsWin");
		EXPECT_EQ(dialog.windowTitle(), "Manage Device Controls");
		QTreeWidget* list = Control<QTreeWidget>(dialog, "List");
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(list->headerItem()->text(0), "Control name");
		EXPECT_EQ(list->headerItem()->text(1), "Control node");
		EXPECT_EQ(list->headerItem()->text(2), "Description");
		// Extended selection allows several rows at once, which the All button depends on.
		EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
		EXPECT_EQ(dialog.RowCount(), static_cast<int>(c.rows.size()));
		EXPECT_EQ(Enabled(dialog), c.enabled);
	}
	WithDeviceControlsWin dialog(kThree);
	EXPECT_EQ(Cells(dialog), (std::vector<std::string>{"Porch <b>light</b>|/3311/0|by the door", "Pump|/3306/1|",
	                                                   "Gate|/gate|main gate"}));
	QLabel* note = Control<QLabel>(dialog, "Note");
	ASSERT_NE(note, nullptr);
	EXPECT_EQ(note->text(), "This is a list of device resource controls where each can be setup for customised use.");
	for(const char* name : {"Edit", "New", "Del", "Help"}) {
		SCOPED_TRACE(name);
		if(QPushButton* b = Control<QPushButton>(dialog, name)) {
			EXPECT_FALSE(b->icon().isNull());
		}
	}
	if(QPushButton* b = Control<QPushButton>(dialog, "New")) {
		EXPECT_EQ(b->toolTip(), "Add a new IoT device  resouce control.");
	}
}

// A partial selection is completed, not inverted: rows 0 and 2 become 0, 1 and 2. The selection is
// cleared only when no row is left to add.
TEST(WithDeviceControlsWin, AllSelectsEveryRowUnlessEveryRowIsSelected)
{
	struct CASE {
		const char* name;
		std::vector<int> before, after;
	} cases[] = {
	    {"none selected", {}, {0, 1, 2}},
	    {"one left out", {0, 2}, {0, 1, 2}},
	    {"every row", {0, 1, 2}, {}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// A new dialog for each case keeps the selection of one from reaching the next.
		WithDeviceControlsWin dialog(kThree);
		for(int r : c.before)
			dialog.List()->topLevelItem(r)->setSelected(true);
		QPushButton* all = Control<QPushButton>(dialog, "All");
		ASSERT_NE(all, nullptr);
		all->click();
		EXPECT_EQ(SelectedRows(dialog), c.after);
	}
	WithDeviceControlsWin empty({});
	// In an empty list "every row is selected" holds trivially, so the call is made directly to
	// show that this does no harm.
	empty.ToggleAll(); // nothing to select, nothing breaks
	EXPECT_EQ(empty.RowCount(), 0);
}

TEST(WithDeviceControlsWin, ButtonsAndDoubleClickAskTheCaller)
{
	WithDeviceControlsWin dialog(kThree);
	// One list for all the signals records their order as well as their number.
	std::vector<std::string> asked;
	QObject::connect(&dialog, &WithDeviceControlsWin::EditRequested, [&] { asked.push_back("edit"); });
	QObject::connect(&dialog, &WithDeviceControlsWin::NewRequested, [&] { asked.push_back("new"); });
	QObject::connect(&dialog, &WithDeviceControlsWin::RemoveRequested, [&] { asked.push_back("remove"); });
	QObject::connect(&dialog, &WithDeviceControlsWin::HelpRequested,
	                 [&](const QString& topic) { asked.push_back("help " + topic.toStdString()); });
	for(const char* name : {"Edit", "New", "Del", "Help"})
		if(QPushButton* b = Control<QPushButton>(dialog, name))
			b->click();
	// Emitting the list's own signal stands in for the mouse, so the dialog need not be on screen.
	// The request is the same one the Edit button makes.
	emit dialog.List()->itemDoubleClicked(dialog.List()->topLevelItem(1), 0);
	EXPECT_EQ(asked, (std::vector<std::string>{"edit", "new", "remove", "help ManageDeviceControls", "edit"}));
	EXPECT_EQ(dialog.RowCount(), 3) << "asking changes no row";

	AnswerNextDialog<WithDeviceControlsWin>([](WithDeviceControlsWin& d) {
		// The button is named "cancel" but reads "Close". Pressing it ends exec() with Rejected,
		// which here means no more than that the dialog was closed.
		if(QPushButton* close = Control<QPushButton>(d, "cancel")) {
			EXPECT_EQ(close->text(), "Close");
			close->click();
		}
	});
	EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(WithDeviceControlsWin, RowsFollowTheCallersEditsAndTheCursorCounts)
{
	WithDeviceControlsWin dialog(kThree);
	// Clears the cursor as well as the selection, because either of them would make
	// HasSelectionOrCursor true.
	dialog.List()->setCurrentItem(nullptr);
	dialog.List()->clearSelection();
	EXPECT_EQ(dialog.CursorRow(), -1);
	EXPECT_FALSE(dialog.HasSelectionOrCursor());
	// setSelected marks the row without moving the cursor, which gives a selection on its own.
	dialog.List()->topLevelItem(2)->setSelected(true);
	EXPECT_TRUE(dialog.HasSelectionOrCursor()) << "a selection without a cursor";
	dialog.List()->clearSelection();
	// NoUpdate moves the cursor and leaves the selection empty; the plain call could select the
	// row too.
	dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
	EXPECT_EQ(dialog.CursorRow(), 1);
	EXPECT_TRUE(dialog.HasSelectionOrCursor()) << "a cursor without a selection";

	// The order matters, because removing a row renumbers those below it. Row 1 is changed while
	// it is still the pump and moves up to row 0 once the porch light is gone; with the removal
	// first, the gate would be changed instead.
	dialog.SetRow(1, {"Well pump", "/pump", "deep"});
	dialog.RemoveRow(0);
	dialog.AppendRow({"Shed", "/shed", ""});
	EXPECT_EQ(Cells(dialog), (std::vector<std::string>{"Well pump|/pump|deep", "Gate|/gate|main gate", "Shed|/shed|"}));
	// Three flags set four buttons. The second one governs All, the only button left enabled here.
	dialog.EnableButtons(false, true, false);
	EXPECT_EQ(Enabled(dialog), "--+-");
}
