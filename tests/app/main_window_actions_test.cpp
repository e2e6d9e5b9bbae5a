// The menus' and tool bars' entries as the main window holds them from the start: the
// accelerators work before any menu was opened, every menu and entry has an access key,
// and the main tool bar follows the device list at once.

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/actions.h"
#include "app/core/access_keys.h"
#include "app/log_win.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/key_press.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_manage_devices_win.h"
#include "ui/settings/help_win.h"

namespace {

using MAIN_WINDOW_ACTIONS = DEVICE_WINDOWS;

// The entry of `menu` given `text`, found without opening the menu.
QAction* EntryOf(APP& app, const char* menu, const char* text)
{
	if(QMenu* m = app.findChild<QMenu*>(menu))
		for(QAction* a : m->actions())
			if(GivenText(a) == text)
				return a;
	return nullptr;
}

TEST_F(MAIN_WINDOW_ACTIONS, AcceleratorsWorkFromTheMainWindowBeforeAnyMenuOpens)
{
	app->show();
	int menusShown = 0;
	for(QMenu* menu : app->findChildren<QMenu*>())
		QObject::connect(menu, &QMenu::aboutToShow, [&] { menusShown++; });
	struct CASE {
		const char* menu;
		const char* entry;
		Qt::Key key;
		QString text;
		std::function<bool()> done;
	} cases[] = {
	    {"HelpMenu",
	     "Manual..",
	     Qt::Key_F1,
	     {},
	     [&] {
		     return app->settings->helpWin && app->settings->helpWin->isVisible() &&
		            app->settings->helpWin->windowTitle().startsWith("Overview");
	     }},
	    {"SettingsMenu", "Scroll log", Qt::Key_Space, " ", [&] { return !app->views.logList->AutoScroll; }},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.entry);
		QAction* entry = EntryOf(*app, c.menu, c.entry);
		ASSERT_NE(entry, nullptr);
		EXPECT_EQ(entry->shortcut(), QKeySequence(c.key)) << "the entry shows the key that works";
		ASSERT_TRUE(FocusIn(app->views.tree));
		PressKey(app->views.tree, c.key, c.text);
		EXPECT_TRUE(c.done());
	}
	EXPECT_EQ(menusShown, 0);
}

TEST_F(MAIN_WINDOW_ACTIONS, EveryMenuAndEveryEntryHasAnAccessKeyOfItsOwn)
{
	QMenuBar* bar = app->findChild<QMenuBar*>();
	ASSERT_NE(bar, nullptr);
	std::string titles;
	for(QAction* title : bar->actions())
		titles += AccessKeyOf(title->text().toStdString());
	EXPECT_EQ(titles, "FSDLVH");
	for(QAction* title : bar->actions())
		emit title->menu()->aboutToShow(); // the View menu is filled as it opens
	for(QMenu* menu : app->findChildren<QMenu*>()) {
		SCOPED_TRACE(menu->objectName().toStdString());
		std::set<char> keys;
		for(QAction* a : menu->actions()) {
			if(a->isSeparator() || !a->isVisible()) // the File menu's exits take turns
				continue;
			const char key = AccessKeyOf(a->text().toStdString());
			EXPECT_NE(key, 0) << a->text().toStdString();
			EXPECT_TRUE(keys.insert(key).second) << a->text().toStdString();
		}
	}
	// The keys the entries were given stay theirs.
	EXPECT_EQ(EntryOf(*app, "DevicesMenu", "Device con&trols..")->text(), "Device con&trols..");
	EXPECT_EQ(EntryOf(*app, "DevicesMenu", "Device &query..")->text(), "Device &query..");
}

// The tool bar's buttons of the entries that need a device.
std::string DeviceButtons(APP& app)
{
	QToolBar* bar = app.findChild<QToolBar*>("MainToolBar");
	std::string states;
	for(const char* entry :
	    {"View device..", "Device con&trols..", "Set actuator..", "Device &query..", "Averages chart..", "Chart.."}) {
		QAction* a = EntryOf(app, "DevicesMenu", entry);
		QWidget* button = a && bar ? bar->widgetForAction(a) : nullptr;
		states += !button ? "?" : button->isEnabled() ? "+" : "-";
	}
	return states;
}

TEST_F(MAIN_WINDOW_ACTIONS, TheToolBarFollowsTheDeviceListAtOnce)
{
	QCoreApplication::processEvents(); // the start-up step is over
	EXPECT_EQ(DeviceButtons(*app), "------");

	// The first device, added with "New device..", enables them without a menu opening.
	AnswerNextDialog<WithDeviceEditWin>([](WithDeviceEditWin& d) {
		Control<QLineEdit>(d, "Name")->setText("Porch");
		Control<QLineEdit>(d, "IpAdr")->setText("127.0.0.26");
		Control<QPushButton>(d, "ok")->click();
	});
	app->actions->Get(ACT::NewDevice)->trigger();
	ASSERT_EQ(DeviceList.GetCount(), 1);
	EXPECT_EQ(DeviceButtons(*app), "++++++");

	// Removing it disables them again.
	ScriptPromptAnswers({QMessageBox::Yes});
	AnswerNextDialog<WithManageDevicesWin>([](WithManageDevicesWin& w) {
		w.List()->topLevelItem(0)->setSelected(true);
		Control<QPushButton>(w, "Del")->click();
		w.reject();
	});
	app->devices->ManageDevices();
	ASSERT_EQ(DeviceList.GetCount(), 0);
	EXPECT_EQ(DeviceButtons(*app), "------");
}

} // namespace
