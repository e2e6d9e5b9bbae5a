// "Manage Devices" driven through its named controls: its rows and columns, the buttons'
// state as the cursor and selection change, All, and the requests its buttons make.

#include "ui/devices/with_manage_devices_win.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

const std::vector<DEVICE_ROW> kThreeDevices = {
    {"Porch <b>light</b>", "10.0.0.5", 0, "by the door"},
    {"Pump", "fe80::7", 3, ""},
    {"Gate", "gate.local", 0, "main gate"},
};

// Edit View Del All, + or - each.
std::string EnabledButtons(WithManageDevicesWin& d)
{
	// The order of the names fixes the meaning of each character. A button that is not found adds
	// no character, so the string comes out short and the comparison fails.
	std::string out;
	for(const char* name : {"Edit", "View", "Del", "All"})
		if(QPushButton* b = Control<QPushButton>(d, name))
			out += b->isEnabled() ? "+" : "-";
	return out;
}

// Rows come out in ascending order whatever order they were selected in, so the expected lists
// must be sorted.
std::vector<int> SelectedDevices(const WithManageDevicesWin& d)
{
	std::vector<int> rows;
	for(int r = 0; r < d.RowCount(); r++)
		if(d.IsSelected(r))
			rows.push_back(r);
	return rows;
}

} // namespace

TEST(WithManageDevicesWin, ShowsOneRowPerDeviceAndEnablesByCursorSelectionAndRows)
{
	{
		// Without rows even All is disabled, as there is nothing to select.
		WithManageDevicesWin none({});
		none.show();
		EXPECT_EQ(EnabledButtons(none), "----") << "no devices";
	}
	WithManageDevicesWin d(kThreeDevices);
	d.show();
	EXPECT_EQ(d.objectName(), "ManageDevicesWin");
	EXPECT_EQ(d.windowTitle(), "Manage Devices");
	QTreeWidget* list = d.List();
	ASSERT_EQ(d.RowCount(), 3);
	EXPECT_EQ(list->headerItem()->text(2), "#");
	EXPECT_EQ(list->headerItem()->toolTip(2), "Network interface number for IPv6");
	QStringList row1;
	for(int c = 0; c < 4; c++)
		row1 << d.Cell(1, c);
	EXPECT_EQ(row1, (QStringList{"Pump", "fe80::7", "3", ""}));
	EXPECT_EQ(d.Cell(0, 0), "Porch <b>light</b>");
	// All needs only a row to exist, while Edit, View and Del need a cursor or a selected row.
	EXPECT_EQ(EnabledButtons(d), "---+") << "nothing picked at opening";

	list->setCurrentItem(list->topLevelItem(2));
	EXPECT_EQ(EnabledButtons(d), "++++") << "a cursor row";
	// Qt keeps the current item and the selection apart, and either one enables the buttons, so
	// both are emptied before expecting them off again.
	list->setCurrentItem(nullptr);
	list->clearSelection();
	EXPECT_EQ(EnabledButtons(d), "---+");
	// setSelected() does not place a cursor, so this shows that the selection alone is enough.
	list->topLevelItem(1)->setSelected(true);
	EXPECT_EQ(EnabledButtons(d), "++++") << "a selected row";

	// Later rows move up after each removal, so row 0 is removed twice to empty the list.
	d.RemoveRow(1);
	d.RemoveRow(0);
	d.RemoveRow(0);
	// The buttons are brought up to date by this call before they are read, after the whole batch
	// of removals.
	d.UpdateButtons();
	EXPECT_EQ(EnabledButtons(d), "----") << "every row removed";
}

// Row 0 alone decides what All does. With {1, 2} selected row 0 is not, so everything becomes
// selected; with {0, 2} it is, so the selection is emptied.
TEST(WithManageDevicesWin, AllClearsWhenTheFirstRowIsSelectedElseSelectsEveryRow)
{
	struct CASE {
		const char* name;
		std::vector<int> selected;
		std::vector<int> after;
	} cases[] = {
	    {"nothing selected", {}, {0, 1, 2}},
	    {"the first row among others", {0, 2}, {}},
	    {"the first row alone", {0}, {}},
	    {"other rows, not the first", {1, 2}, {0, 1, 2}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		WithManageDevicesWin d(kThreeDevices);
		for(int r : c.selected)
			d.List()->topLevelItem(r)->setSelected(true);
		Control<QPushButton>(d, "All")->click();
		EXPECT_EQ(SelectedDevices(d), c.after);
	}
}

TEST(WithManageDevicesWin, ButtonsAskForTheirActions)
{
	WithManageDevicesWin d(kThreeDevices);
	// Each signal adds its own letter, so the final string checks which requests came, in what
	// order and how often.
	std::string asked;
	QObject::connect(&d, &WithManageDevicesWin::NewRequested, [&] { asked += "N"; });
	QObject::connect(&d, &WithManageDevicesWin::AddRequested, [&] { asked += "A"; });
	QObject::connect(&d, &WithManageDevicesWin::EditRequested, [&] { asked += "E"; });
	QObject::connect(&d, &WithManageDevicesWin::ViewRequested, [&] { asked += "V"; });
	QObject::connect(&d, &WithManageDevicesWin::RemoveRequested, [&] { asked += "D"; });
	QString topic;
	QObject::connect(&d, &WithManageDevicesWin::HelpRequested, [&](const QString& t) { topic = t; });
	// Edit, View and Del are disabled without a cursor or selection, and click() does nothing on a
	// disabled button.
	d.List()->setCurrentItem(d.List()->topLevelItem(1));
	for(const char* name : {"New", "Add", "Edit", "View", "Del", "Help"})
		Control<QPushButton>(d, name)->click();
	// A double click asks for the same action as Edit, which accounts for the last E of "NAEVDE".
	// Help adds no letter, since it reports through its topic.
	emit d.List()->itemDoubleClicked(d.List()->topLevelItem(1), 0);
	EXPECT_EQ(asked, "NAEVDE");
	EXPECT_EQ(topic, "ManageDevices");
}
