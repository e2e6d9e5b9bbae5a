/*
 * Checks that window placement, dock positions and tree column widths survive being stored and
 * read back, using real Qt widgets. Window state travels from one DOCKED window into a
 * WINDOW_LAYOUT, through JSON and into a second window, while the widths go through a
 * space-separated text. The last test works the View menu of DOCK_ARRANGEMENTS, with
 * RECORDING_SERVICES supplying the answers to prompts and counting the saves.
 */
#include "app/core/window_layout.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/dock_layout.h"
#include "base/json_tree.h"
#include "tests/support/recording_services.h"
#include "ui/common/win_placement.h"

namespace {

// A main window with a central widget and two docks, like the application's.
struct DOCKED {
	QMainWindow window;
	QDockWidget* left;
	QDockWidget* bottom;
	DOCKED()
	{
		window.setCentralWidget(new QLabel("centre"));
		left = new QDockWidget("Left", &window);
		// QMainWindow matches saved docks by object name, so the storing and the restoring window
		// must use the same names.
		left->setObjectName("Left");
		left->setWidget(new QLabel("l"));
		bottom = new QDockWidget("Bottom", &window);
		bottom->setObjectName("Bottom");
		bottom->setWidget(new QLabel("b"));
		window.addDockWidget(Qt::LeftDockWidgetArea, left);
		window.addDockWidget(Qt::BottomDockWidgetArea, bottom);
		window.resize(644, 460);
	}
};

TEST(WindowLayout, PlacementAndDockArrangementRestoreARealWindow)
{
	WINDOW_LAYOUT stored;
	{
		DOCKED a;
		a.window.setGeometry(30, 40, 700, 500);
		a.window.show();
		// Bottom moves to the right so that the stored state differs from what the DOCKED
		// constructor sets up; otherwise a restore that did nothing would pass.
		a.window.removeDockWidget(a.bottom);
		a.window.addDockWidget(Qt::RightDockWidgetArea, a.bottom);
		a.bottom->show();
		a.window.resizeDocks({a.bottom}, {180}, Qt::Horizontal);
		EXPECT_TRUE(StoreWinPlacement(stored[kAppWin], &a.window));
		EXPECT_FALSE(StoreWinPlacement(stored[kAppWin], &a.window)) << "unchanged the second time";
		EXPECT_TRUE(StoreDockLayout(stored[kDockingWin], &a.window));
	}
	// Through the file form and back.
	WINDOW_LAYOUT read;
	ASSERT_TRUE(LoadFromJson(read, StoreAsJson(stored)));

	DOCKED b;
	// The placement goes in before the window is shown, and the docks are arranged last, in a
	// window that already has its stored size.
	LoadWinPlacement(read[kAppWin], &b.window);
	b.window.show();
	LoadDockLayout(read[kDockingWin], &b.window);
	EXPECT_EQ(b.window.geometry().size(), QSize(700, 500));
	EXPECT_EQ(b.window.dockWidgetArea(b.bottom), Qt::RightDockWidgetArea);
	EXPECT_EQ(b.window.dockWidgetArea(b.left), Qt::LeftDockWidgetArea);

	// No stored arrangement leaves the initial one.
	DOCKED c;
	LoadDockLayout(std::string(), &c.window);
	EXPECT_EQ(c.window.dockWidgetArea(c.bottom), Qt::BottomDockWidgetArea);
}

TEST(WindowLayout, ColumnWidthTexts)
{
	QTreeWidget list;
	list.setColumnCount(4);
	// A stretched last section would take up spare width, and the fourth number would then depend
	// on the widget's size.
	list.header()->setStretchLastSection(false);
	for(int i = 0; i < 4; i++)
		list.header()->resizeSection(i, 50);
	SetColumnWidthsOf(&list, "120 80 60");
	EXPECT_EQ(ColumnWidthsOf(&list), "120 80 60 50") << "a shorter text leaves the rest";
	SetColumnWidthsOf(&list, "100 110 120 130 140 150");
	EXPECT_EQ(ColumnWidthsOf(&list), "100 110 120 130") << "extra numbers are ignored";
	// Just 70 is read before "junk"; columns two to four keep 110, 120 and 130 from the previous
	// call, and 90 is not reached.
	SetColumnWidthsOf(&list, "70 junk 90");
	EXPECT_EQ(ColumnWidthsOf(&list), "70 110 120 130") << "reading stops at a non-number";
}

// The View menu offers each docked view and the saved arrangements; deleting one asks first
// and a "No" keeps it.
TEST(WindowLayout, ViewMenuDeletesAnArrangementOnlyOnceConfirmed)
{
	DOCKED d;
	d.window.show();
	RECORDING_SERVICES services;
	DOCK_ARRANGEMENTS arrangements(d.window, services);
	arrangements.Save("wide");
	EXPECT_EQ(services.LayoutSaves, 1);

	QAction save("Save arrangement..");
	QMenu menu;
	arrangements.ViewMenu(&menu, &save);
	QStringList entries;
	for(const QAction* entry : menu.actions())
		entries << entry->text();
	EXPECT_TRUE(entries.contains("Left") && entries.contains("Bottom")) << entries.join(", ").toStdString();
	QMenu* remove = nullptr;
	for(QMenu* sub : menu.findChildren<QMenu*>())
		if(sub->title() == "Delete arrangement")
			remove = sub;
	ASSERT_NE(remove, nullptr);
	ASSERT_EQ(remove->actions().size(), 1);

	// The answer has to be queued before trigger(), because the question is asked and answered
	// before that call returns.
	services.Answers = {QMessageBox::No};
	remove->actions()[0]->trigger();
	ASSERT_EQ(services.Prompts.size(), 1u);
	EXPECT_EQ(services.Prompts[0].text, "Delete the arrangement \"wide\"?");
	EXPECT_EQ(arrangements.Names(), std::vector<std::string>{"wide"});
	// Still the one save made by Save("wide"): a refused deletion writes nothing, while the
	// confirmed one below brings the count to 2.
	EXPECT_EQ(services.LayoutSaves, 1);

	services.Answers = {QMessageBox::Yes};
	remove->actions()[0]->trigger();
	EXPECT_TRUE(arrangements.Names().empty());
	EXPECT_EQ(services.LayoutSaves, 2);
	EXPECT_FALSE(arrangements.Delete("wide")) << "gone already";
}

} // namespace
