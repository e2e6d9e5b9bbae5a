/*
 * Checks a dialog that lists network addresses and lets the user switch them on and off. The rows
 * passed to the constructor are kept by the dialog, changed by its toggle button and read back
 * through Rows(), while the list shows the same state as text. The tests compare the two, so a
 * change that updates just one of them fails. Closing gives Rejected although earlier toggles
 * remain in the rows.
 */
#include "ui/devices/with_network_settings_win.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

// The number is also used for the last field, so rows of the same interface share both values.
NETWORK_ROW Row(const char* name, bool enabled, const char* address, int number)
{
	return {name, enabled, address, number, "Ethernet", static_cast<size_t>(number)};
}

std::vector<NETWORK_ROW> FourRows()
{
	// An interface has one row per address, so eth0 appears twice with number 2. The starting
	// states read "++-+".
	return {Row("eth0", true, "192.168.1.5", 2), Row("eth0", true, "fe80::1", 2), Row("wlan0", false, "10.0.0.7", 3),
	        Row("tap0", true, "172.16.0.1", 4)};
}

std::string States(const WithNetworkSettingsWin& w)
{
	std::string s;
	for(size_t r = 0; r < w.Rows().size(); r++) {
		const QString cell = w.List()->topLevelItem(static_cast<int>(r))->text(1);
		// Each cell is compared with its row's flag here, so every use of States() also checks
		// that list and data agree.
		EXPECT_EQ(cell == "enabled", w.Rows()[r].Enabled) << "row " << r << " shows " << cell.toStdString();
		s += w.Rows()[r].Enabled ? '+' : '-';
	}
	return s;
}

} // namespace

TEST(WithNetworkSettingsWin, ListsTheRowsInTheirColumns)
{
	WithNetworkSettingsWin w(FourRows());
	QTreeWidget* list = Control<QTreeWidget>(w, "List");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->topLevelItemCount(), 4);
	const QTreeWidgetItem* row = list->topLevelItem(2);
	EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3), row->text(4)}),
	          (QStringList{"wlan0", "disabled", "10.0.0.7", "3", "Ethernet"}));
	EXPECT_EQ(list->headerItem()->text(0), "Network Interface");
	EXPECT_TRUE(Control<QPushButton>(w, "Disable")->isEnabled());
	WithNetworkSettingsWin empty({});
	EXPECT_FALSE(Control<QPushButton>(empty, "Disable")->isEnabled()) << "nothing to disable";
}

// The cursor row's state is flipped and the result is given to all selected rows, instead of each
// being flipped by itself. With the cursor on enabled row 0 and rows 0, 2 and 3 selected, "++-+"
// becomes "-+--": row 2 was off already and stays off.
TEST(WithNetworkSettingsWin, TheToggleGivesTheSelectedRowsTheCursorRowsNewState)
{
	struct ROW {
		const char* what;
		int cursor;
		std::vector<int> selected;
		const char* states;
		const char* label;
	};
	const ROW rows[] = {
	    {"cursor on an enabled row disables all selected", 0, {0, 2, 3}, "-+--", "Enable"},
	    {"cursor on a disabled row enables all selected", 2, {1, 2, 3}, "++++", "Disable"},
	    {"the cursor row alone", 3, {}, "++--", "Enable"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		WithNetworkSettingsWin w(FourRows());
		QTreeWidget* list = w.List();
		// NoUpdate moves the cursor without touching the selection, so the third case really has a
		// cursor row and nothing selected.
		list->setCurrentItem(list->topLevelItem(row.cursor), 0, QItemSelectionModel::NoUpdate);
		list->clearSelection();
		for(int r : row.selected)
			list->topLevelItem(r)->setSelected(true);
		QPushButton* toggle = Control<QPushButton>(w, "Disable");
		EXPECT_EQ(toggle->text(), list->topLevelItem(row.cursor)->text(1) == "enabled" ? "Disable" : "Enable")
		    << "the label names what the cursor row allows";
		toggle->click();
		EXPECT_EQ(States(w), row.states);
		// The label follows the cursor row's new state, so it is the opposite of the one before
		// the click.
		EXPECT_EQ(toggle->text(), row.label);
	}
}

TEST(WithNetworkSettingsWin, HelpAsksForItsTopicAndCloseEndsTheDialog)
{
	WithNetworkSettingsWin w(FourRows());
	QString topic;
	QObject::connect(&w, &WithNetworkSettingsWin::HelpRequested, [&](const QString& t) { topic = t; });
	AnswerNextDialog<WithNetworkSettingsWin>([](WithNetworkSettingsWin& d) {
		Control<QPushButton>(d, "Help")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	EXPECT_EQ(w.exec(), QDialog::Rejected);
	EXPECT_EQ(topic, "NetworksSettings");
	EXPECT_EQ(States(w), "++-+") << "closing changes no row";
}
