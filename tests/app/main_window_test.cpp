// The main window as the user meets it: the space bar, the starting widths of the lists'
// columns and the docked views following the window's size.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "eventlog/log_file.h"
#include "app/actions.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/key_press.h"
#include "tests/support/qt_wait.h"
#include "ui/common/win_placement.h"

namespace {

// The warnings Qt prints while one lives.
class QT_WARNINGS {
public:
	// The handler is process-wide, so one instance at a time should live; until it is destroyed,
	// messages go here instead of to the handler that was set before.
	QT_WARNINGS()
	{
		texts().clear();
		// qInstallMessageHandler takes a plain function pointer, so the lambda can capture
		// nothing; that is why the texts sit in a static list and not in a member.
		previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
			if(type != QtDebugMsg && type != QtInfoMsg)
				texts().push_back(text.toStdString());
		});
	}
	~QT_WARNINGS() { qInstallMessageHandler(previous_); }
	static std::vector<std::string>& texts()
	{
		static std::vector<std::string> all;
		return all;
	}

private:
	QtMessageHandler previous_;
};

// DeviceList is shared by the whole test program, so devices left by one test would show up in the
// next one's window. The loop ends only because each Remove lowers the count.
void ClearDevices()
{
	while(DeviceList.GetCount() > 0)
		DeviceList.Remove(DeviceList.Get(0));
}

// Only the device list is changed here. A device added before the window opens is in its tree from
// the start; one added later also needs AddDeviceNode.
DEVICE& AddDevice(const std::string& name, const std::string& ip, const std::vector<std::string>& ctrls)
{
	DEVICE& d = *DeviceList.Add();
	d.Cfg.Name = name;
	d.Cfg.IpAdr = ip;
	for(const std::string& ctrlName : ctrls) {
		DEVICE_CTRL& c = d.AddCtrl();
		c.Cfg.Name = ctrlName;
		c.Cfg.Node = "/" + ctrlName;
		// A control that has had no answer holds -1; 0 stands in for an answer.
		c.State = 0;
	}
	return d;
}

// Handling one event can post others, such as a layout request after a resize, so a single pass
// may stop halfway. Five passes are a fixed bound, not a wait for a condition.
void Settle()
{
	for(int i = 0; i < 5; i++)
		QApplication::processEvents();
}

TEST(MainWindowKeys, SpaceTogglesScrollingEverywhereButInTextFields)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.show();
	// Declared after the fixture, so it is destroyed first and the previous handler is back before
	// the window is torn down.
	QT_WARNINGS warnings;
	// The Settings menu as the user opened it once: its entry shows the key.
	QMenu* settings = app.findChild<QMenu*>("SettingsMenu");
	ASSERT_NE(settings, nullptr);
	// Runs what is connected to the menu's opening without showing a popup, which would take the
	// keyboard from the views.
	emit settings->aboutToShow();
	QAction* entry = nullptr;
	for(QAction* a : settings->actions())
		if(GivenText(a) == "Scroll log")
			entry = a;
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::Key_Space));

	// From the views: each press toggles once, as the menu entry does.
	for(QWidget* view : {static_cast<QWidget*>(app.views.tree), static_cast<QWidget*>(app.views.logList),
	                     static_cast<QWidget*>(app.views.statusList)}) {
		SCOPED_TRACE(view->objectName().toStdString());
		ASSERT_TRUE(FocusIn(view));
		PressKey(view, Qt::Key_Space, " ");
		// A press handled twice, by the shortcut and again by the view, would end up scrolling and
		// fail here. The second press restores the state that the next view starts from.
		EXPECT_FALSE(app.views.logList->AutoScroll);
		EXPECT_EQ(app.views.statusText->text().toStdString(), "Scroll halted");
		PressKey(view, Qt::Key_Space, " ");
		EXPECT_TRUE(app.views.logList->AutoScroll);
		EXPECT_EQ(app.views.statusText->text().toStdString(), "Scrolling");
	}

	// In a text field of the window the space bar types a blank.
	struct CASE {
		const char* name;
		// Makes the field as a child of the given widget; `text` casts back to the same class, so
		// the two must match within a case.
		std::function<QWidget*(QWidget*)> make;
		std::function<QString(QWidget*)> text;
		QString typed; // the field's text after the key
	};
	// The expected text depends on where the cursor starts: a line edit and an editable drop list
	// have it at the end, giving "a ", while the two text edits have it at the start, giving " a".
	// The spin box refuses a blank and stays at "0".
	const CASE cases[] = {
	    {"line", [](QWidget* p) { return new QLineEdit("a", p); },
	     [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }, "a "},
	    {"plain text", [](QWidget* p) { return new QPlainTextEdit("a", p); },
	     [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, " a"},
	    {"rich text", [](QWidget* p) { return new QTextEdit("a", p); },
	     [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); }, " a"},
	    {"spin box", [](QWidget* p) { return new QSpinBox(p); },
	     [](QWidget* w) { return static_cast<QSpinBox*>(w)->text(); }, "0"},
	    {"drop list",
	     [](QWidget* p) {
		     QComboBox* box = new QComboBox(p);
		     // Without this the drop list has no text field, and the space bar would open its
		     // list.
		     box->setEditable(true);
		     box->setEditText("a");
		     return box;
	     },
	     [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }, "a "},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// A child of the main window, so that the window's shortcuts compete for the key as they
		// would with a real field.
		QWidget* field = c.make(app.centralWidget());
		field->setGeometry(10, 10, 120, 60);
		// A child created after its window was shown stays hidden until told otherwise, and a
		// hidden widget cannot take the focus.
		field->show();
		ASSERT_TRUE(FocusIn(field));
		PressKey(field, Qt::Key_Space, " ");
		EXPECT_TRUE(app.views.logList->AutoScroll);
		EXPECT_EQ(app.views.statusText->text().toStdString(), "Scrolling");
		EXPECT_EQ(c.text(field).toStdString(), c.typed.toStdString());
		delete field;
	}
	// Qt warns of an ambiguous shortcut when two active ones share a key, and then triggers
	// neither action normally. The check covers every press made above.
	for(const std::string& text : QT_WARNINGS::texts())
		EXPECT_EQ(text.find("Ambiguous"), std::string::npos) << text;
}

TEST(MainWindowColumns, ListsStartWideEnoughForTheirTexts)
{
	ClearDevices();
	// Added before the window opens, so that the tree already holds it when its first item is
	// selected below.
	AddDevice("Lamp", "192.0.2.1", {"relay"});
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Log("Ferrowick", "Notice", "A line", std::nullopt);
	app.show();
	Settle();

	// The time stamp of the row fits its column, and so does the widest one.
	const QFontMetrics metrics = app.views.logList->fontMetrics();
	EXPECT_GE(app.views.logList->columnWidth(0), metrics.horizontalAdvance(app.views.logList->Cell(0, 0)));
	// The row's own time stamp may happen to be a narrow one, so the widest text is measured as
	// well.
	EXPECT_GE(app.views.logList->columnWidth(0),
	          metrics.horizontalAdvance(QString::fromStdString(LogTimeText(LOG_WIN::kWidestLogTime))));
	for(int column = 1; column < 3; column++)
		EXPECT_GE(app.views.logList->columnWidth(column),
		          app.views.logList->horizontalHeader()->sectionSizeHint(column))
		    << column;

	// The status list's columns take what their header texts and cells need, so that a
	// short device fits its panel without scrolling.
	app.views.tree->topLevelItem(0)->setSelected(true);
	// Selecting the tree's item fills the status list with one row for the one control; without
	// that row, the reads below would use a null item.
	ASSERT_EQ(app.views.statusList->topLevelItemCount(), 1);
	Settle();
	QTreeWidgetItem* row = app.views.statusList->topLevelItem(0);
	for(int column = 0; column < 3; column++) {
		SCOPED_TRACE(column);
		EXPECT_GE(app.views.statusList->columnWidth(column), app.views.statusList->header()->sectionSizeHint(column));
		EXPECT_GE(app.views.statusList->columnWidth(column), metrics.horizontalAdvance(row->text(column)));
	}
	EXPECT_FALSE(app.views.statusList->horizontalScrollBar()->isVisible())
	    << ColumnWidthsOf(app.views.statusList) << " in " << app.views.statusList->viewport()->width();

	// A longer name that comes later widens its column.
	DEVICE& wide = AddDevice("The greenhouse at the far end of the garden", "192.0.2.2", {"valve"});
	// The window is already open, so the tree has to be told of the device before the refresh can
	// show its longer name.
	app.devices->AddDeviceNode(wide);
	app.devices->RefreshDeviceStatus();
	Settle();
	EXPECT_GE(app.views.statusList->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(wide.GetName())));
	ClearDevices();
}

TEST(MainWindowColumns, StoredWidthsWin)
{
	ClearDevices();
	APP_FIXTURE f;
	{
		APP& app = f.Open({}, true);
		// Column widths in pixels, from left to right. They are odd enough not to be mistaken for
		// fitted or default ones.
		app.layout[kLogColWidths] = "161 152 143 300";
		app.layout[kDeviceStatusColWidths] = "64 55 46 40";
		ASSERT_TRUE(app.SaveLayout());
	}
	// This name needs far more than the stored 64 pixels, so a column fitted to its text would
	// fail the comparison at the end.
	AddDevice("The greenhouse at the far end of the garden", "192.0.2.2", {"valve"});
	APP& app = f.Open();
	app.Log("Ferrowick", "Notice", "A line", std::nullopt);
	app.show();
	app.views.tree->topLevelItem(0)->setSelected(true);
	app.devices->RefreshDeviceStatus();
	Settle();
	// Compares the first three columns only: "161 152 143" is 11 characters long, and "64 55 46"
	// below is 8. The last column's width is left open.
	EXPECT_EQ(ColumnWidthsOf(app.views.logList).substr(0, 11), "161 152 143");
	EXPECT_EQ(ColumnWidthsOf(app.views.statusList).substr(0, 8), "64 55 46");
	ClearDevices();
}

TEST(MainWindowDocks, DockedViewsGrowAndShrinkWithTheWindow)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.resize(800, 600);
	app.show();
	// A window system may apply a resize later, so measuring waits for the new size and then lets
	// the docks lay themselves out.
	ASSERT_TRUE(QtWaitUntil([&] { return app.size() == QSize(800, 600); }));
	Settle();
	struct SIZES {
		int logHeight, statusWidth, treeWidth, treeHeight;
	};
	// Reads the views afresh at each call, so the same lambda serves all three sizes.
	auto measure = [&] {
		return SIZES{app.views.logList->height(), app.views.statusList->width(), app.views.tree->width(),
		             app.views.tree->height()};
	};
	const SIZES small = measure();

	app.resize(1600, 1200);
	ASSERT_TRUE(QtWaitUntil([&] { return app.size() == QSize(1600, 1200); }));
	Settle();
	const SIZES large = measure();
	// The window doubles both ways, and these views must gain more than half: a log 200 pixels
	// high has to exceed 300. The tree only has to grow.
	EXPECT_GT(large.logHeight, small.logHeight * 3 / 2);
	EXPECT_GT(large.statusWidth, small.statusWidth * 3 / 2);
	EXPECT_GT(large.treeWidth, small.treeWidth);
	EXPECT_GT(large.treeHeight, small.treeHeight);

	// Back to the first size in small steps, as a drag does: the views come back to about
	// where they were.
	for(int step = 1; step <= 20; step++) {
		// Step 1 gives 1560 x 1170, and step 20 gives 800 x 600, exactly the size measured first.
		const QSize size(1600 - 40 * step, 1200 - 30 * step);
		app.resize(size);
		ASSERT_TRUE(QtWaitUntil([&] { return app.size() == size; }));
		// Each size is laid out before the next one, so any rounding loss adds up over the twenty
		// steps instead of being skipped in one jump.
		Settle();
	}
	const SIZES back = measure();
	// Four pixels either way allow for that rounding; a view that kept its large size or drifted
	// at each step would miss by more.
	EXPECT_NEAR(back.logHeight, small.logHeight, 4);
	EXPECT_NEAR(back.statusWidth, small.statusWidth, 4);
}

} // namespace
