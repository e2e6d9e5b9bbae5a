/*
 * Checks a dialog that lists three packet counters of a device: the rows it builds, how its
 * buttons end it and the help topic it emits. Each test makes its own dialog and finds the widgets
 * by object name through Control, so renaming a widget breaks these tests.
 */
#include "ui/devices/with_device_count_win.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "tests/support/next_dialog.h"

namespace {

// Joins both columns of a row with a bar, so that one vector comparison covers labels, values,
// order and row count.
std::vector<std::string> CountRows(QTreeWidget* list)
{
	std::vector<std::string> rows;
	for(int r = 0; r < list->topLevelItemCount(); r++)
		rows.push_back((list->topLevelItem(r)->text(0) + "|" + list->topLevelItem(r)->text(1)).toStdString());
	return rows;
}

} // namespace

TEST(WithDeviceCountWin, ShowsTheThreeCountersUnderTheDevicesName)
{
	WithDeviceCountWin dialog("Kitchen <b>lamp</b>", {12, 0, 3});
	EXPECT_EQ(dialog.windowTitle().toStdString(), "Device Kitchen <b>lamp</b> Counts");
	QTreeWidget* list = Control<QTreeWidget>(dialog, "Counts");
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->headerItem()->text(0), "Type");
	EXPECT_EQ(list->headerItem()->text(1), "Counts");
	EXPECT_EQ(CountRows(list), (std::vector<std::string>{"Transmit packet count|12", "Receive packet count|0",
	                                                     "Resent packet count|3"}));
}

TEST(WithDeviceCountWin, ClearAndCloseBothCloseAsCancelled)
{
	struct ROW {
		const char* button;
		bool cleared;
	};
	for(const ROW row : {ROW{"Clear", true}, ROW{"cancel", false}}) {
		SCOPED_TRACE(row.button);
		WithDeviceCountWin dialog("d", {1, 2, 3});
		// The answer has to be arranged before exec(), which blocks until the dialog closes.
		AnswerNextDialog<WithDeviceCountWin>([&](WithDeviceCountWin& d) {
			if(QPushButton* button = Control<QPushButton>(d, row.button))
				button->click();
		});
		// Both buttons give Rejected, so a caller can tell them apart by Cleared() alone.
		EXPECT_EQ(dialog.exec(), QDialog::Rejected);
		EXPECT_EQ(dialog.Cleared(), row.cleared);
	}
}

TEST(WithDeviceCountWin, HelpAsksForItsTopic)
{
	WithDeviceCountWin dialog("d", {});
	std::vector<QString> topics;
	QObject::connect(&dialog, &WithDeviceCountWin::HelpRequested,
	                 [&](const QString& topic) { topics.push_back(topic); });
	QPushButton* button = Control<QPushButton>(dialog, "Help");
	ASSERT_NE(button, nullptr);
	EXPECT_EQ(button->text(), "Help..");
	button->click();
	EXPECT_EQ(topics, std::vector<QString>{"DeviceCounts"});
}
