/*
 * Checks the pair of dialogs for querying a device: one collects a node and a filter, the other
 * shows the answer. The first emits QueryRequested on each ok and stays open, so the receiver
 * reads Node() and Filter() while handling the signal. The second starts with a waiting text that
 * each ShowResponse() replaces.
 */
#include "ui/devices/with_query_device_win.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/support/next_dialog.h"
#include "ui/devices/with_show_query_device_win.h"

TEST(WithQueryDeviceWin, OffersTheChoicesAndSendsWithoutClosing)
{
	WithQueryDeviceWin w({"/lamp", "/temperature sensor/0/sensor value"});
	QComboBox* node = Control<QComboBox>(w, "Node");
	ASSERT_NE(node, nullptr);
	ASSERT_EQ(node->count(), 2);
	EXPECT_EQ(node->itemText(1), "/temperature sensor/0/sensor value");
	// A combo box selects its first entry when it is filled, so the dialog has to undo that for
	// this to hold.
	EXPECT_EQ(w.Node(), "") << "nothing is chosen before the user does";

	std::vector<std::string> sent;
	QObject::connect(&w, &WithQueryDeviceWin::QueryRequested, [&] { sent.push_back(w.Node() + "?" + w.Filter()); });
	AnswerNextDialog<WithQueryDeviceWin>([](WithQueryDeviceWin& d) {
		Control<QComboBox>(d, "Node")->setCurrentIndex(0);
		Control<QLineEdit>(d, "Filter")->setText("rt=x");
		Control<QPushButton>(d, "ok")->click();
		EXPECT_TRUE(d.isVisible()) << "the dialog stays open for the next query";
		// Text that is not among the choices is accepted too, and the filter typed earlier is kept
		// for the second query.
		Control<QComboBox>(d, "Node")->setEditText("/typed/path");
		Control<QPushButton>(d, "ok")->click();
		Control<QPushButton>(d, "cancel")->click();
	});
	EXPECT_EQ(w.exec(), QDialog::Rejected);
	EXPECT_EQ(sent, (std::vector<std::string>{"/lamp?rt=x", "/typed/path?rt=x"}));
}

TEST(WithShowQueryDeviceWin, WaitsThenShowsEachAnswerLiterally)
{
	WithShowQueryDeviceWin w("/temperature sensor/0", "Hall <i>sensor</i>");
	EXPECT_EQ(Control<QLabel>(w, "Query")->text(), "/temperature sensor/0");
	// Plain text format keeps markup in a node's path from being rendered.
	EXPECT_EQ(Control<QLabel>(w, "Query")->textFormat(), Qt::PlainText);
	EXPECT_EQ(w.ResponseText(), "Waiting for response from Hall <i>sensor</i>.");
	EXPECT_FALSE(w.Answered());
	struct ROW {
		const char* payload;
	};
	// The empty payload comes last on purpose: the text is empty then, yet Answered() must still
	// be true.
	for(const ROW row : {ROW{"<b>on</b> &amp; <a href=\"x\">off</a>"}, ROW{"line one\nline two"}, ROW{""}}) {
		w.ShowResponse(row.payload);
		EXPECT_EQ(w.ResponseText().toStdString(), row.payload) << "each answer replaces the previous one";
		EXPECT_EQ(Control<QPlainTextEdit>(w, "QueryResp")->toPlainText().toStdString(), row.payload);
	}
	EXPECT_TRUE(w.Answered());
}
