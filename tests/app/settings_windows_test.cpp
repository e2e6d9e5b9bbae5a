// The shell's settings windows, the About box, the device information window and the
// manual as the menus open them: what is saved when, the tray icon's transitions, and
// every way into the help window.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <filesystem>
#include <functional>

#include "app/app.h"
#include "app/devices_controller.h"
#include "app/actions.h"
#include "app/settings_controller.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/settings/help_win.h"
#include "ui/settings/with_app_settings_win.h"
#include "ui/settings/with_device_info_win.h"
#include "ui/settings/with_log_settings_win.h"
#include "ui/settings/with_sys_tray_settings_win.h"

namespace {

// Runs the application settings once, clicking the named options, and ends it with
// `button`; then the counts of files written by it.
struct SAVES {
	int cfg, layout;
	bool operator==(const SAVES&) const = default;
};

// The answer is registered before AppSettings is called, because the dialog is answered while that
// call runs. The save counters are read beforehand and subtracted afterwards, so the result covers
// this run alone, whatever earlier runs have written. A name listed twice in `toggle` is clicked
// twice.
SAVES RunAppSettings(APP& app, std::vector<const char*> toggle, const char* button, bool move = false)
{
	const SAVES before{app.store.cfgSaves, app.store.layoutSaves};
	AnswerNextDialog<WithAppSettingsWin>([&](WithAppSettingsWin& d) {
		for(const char* name : toggle)
			if(QCheckBox* option = Control<QCheckBox>(d, name))
				option->click();
		// Shifts the window from where it opened, so the place to be stored differs from the one
		// already there.
		if(move)
			d.move(d.pos() + QPoint(40, 30));
		if(QPushButton* b = Control<QPushButton>(d, button))
			b->click();
	});
	app.settings->AppSettings();
	return {app.store.cfgSaves - before.cfg, app.store.layoutSaves - before.layout};
}

// Gives an empty string while no help window exists, so a comparison fails with a readable message
// instead of following a null pointer.
std::string Title(APP& app)
{
	return app.settings->helpWin ? app.settings->helpWin->windowTitle().toStdString() : std::string();
}

// The help window's title at a topic: the topic's title and the application's manual.
std::string ManualTitle(const std::string& topic)
{
	return topic + " - Dunmerrick Ferrowick manual";
}

} // namespace

// The runs share one application, and each starts from the settings the one before left. The
// cancelled run must therefore leave ShowDevIp true and CheckUpdates false for the later run that
// flips them.
TEST(SettingsWindows, AppSettingsSaveOnlyWhatChanged)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.doc.cfg.ShowDevIp = true;
	app.doc.cfg.ShowDevCtrlNode = true;
	app.doc.cfg.CheckUpdates = false;
	// The update check is offered by a build with an update server; nothing asks it here.
	app.updates->update.Init("http://127.0.0.1:9", 1, 4, 'F', "LinuxOS", f.dir.Path());
	RunAppSettings(app, {}, "cancel"); // the first run stores the window's place

	EXPECT_EQ(RunAppSettings(app, {}, "ok"), (SAVES{0, 0})) << "unchanged: neither file";
	// Two clicks take ShowIp from true to false and back to true, so the values at "ok" equal the
	// stored ones and nothing is written.
	EXPECT_EQ(RunAppSettings(app, {"ShowIp", "ShowIp"}, "ok"), (SAVES{0, 0})) << "changed and changed back";
	EXPECT_EQ(RunAppSettings(app, {"ShowIp", "CheckUpdates"}, "cancel"), (SAVES{0, 0}));
	EXPECT_TRUE(app.doc.cfg.ShowDevIp);
	EXPECT_FALSE(app.doc.cfg.CheckUpdates);

	// Three options change together but the configuration is written once, and the layout is not
	// written because the window stayed in place.
	EXPECT_EQ(RunAppSettings(app, {"ShowIp", "ShowNode", "CheckUpdates"}, "ok"), (SAVES{1, 0}));
	EXPECT_FALSE(app.doc.cfg.ShowDevIp);
	EXPECT_FALSE(app.doc.cfg.ShowDevCtrlNode);
	EXPECT_TRUE(app.doc.cfg.CheckUpdates);
	EXPECT_TRUE(std::filesystem::exists(f.CfgPath()));

	EXPECT_EQ(RunAppSettings(app, {}, "ok", true), (SAVES{0, 1})) << "moved: only the layout";
}

// Each case sets its own starting state, runs the tray dialog once and checks the stored choice,
// the icon and the number of saves. The cases do not depend on the result of the one before.
TEST(SettingsWindows, TrayTransitions)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	if(!app.tray->icon) // a headless desktop has no tray: the icon stands in for one
		app.tray->icon = new QSystemTrayIcon(app.windowIcon(), &app);

	const struct {
		int from;
		const char* choose; // the choice clicked
		bool single;        // the single-click option as left
		const char* button;
		int use;      // SystemTrayUse afterwards
		bool visible; // the icon afterwards
		int saves;
	} kCases[] = {
	    {1, "SysTray2", true, "ok", 2, true, 1},  // minimise -> close: the icon stays
	    {2, "SysTray1", true, "ok", 1, true, 1},  // and back
	    {1, "SysTray0", true, "ok", 0, false, 1}, // off: the icon goes at once
	    {0, "SysTray1", true, "ok", 1, true, 1},  // on again: shown at once
	    {1, "SysTray0", true, "cancel", 1, true, 0}, {1, "SysTray1", false, "ok", 1, true, 1}, // only the click option
	    {1, "SysTray1", true, "ok", 1, true, 0},                                               // nothing changed
	};
	for(const auto& c : kCases) {
		SCOPED_TRACE(std::string(c.choose) + " " + c.button + " from " + std::to_string(c.from));
		app.doc.cfg.SystemTrayUse = c.from;
		app.doc.cfg.SysTraySingleClick = true;
		// Puts the icon in the state that belongs to `from`, as assigning the setting directly
		// does not go through the dialog.
		app.tray->icon->setVisible(c.from != 0);
		// Taken per case, as the counter keeps growing over the whole table.
		const int saves = app.store.cfgSaves;
		AnswerNextDialog<WithSysTraySettingsWin>([&](WithSysTraySettingsWin& d) {
			// The button names end in the SystemTrayUse number, so from 2 the dialog must open
			// with "SysTray2" checked.
			EXPECT_TRUE(Control<QRadioButton>(d, ("SysTray" + std::to_string(c.from)).c_str())->isChecked());
			Control<QRadioButton>(d, c.choose)->click();
			// setChecked sets the state where click would flip it, so `single` is the final value
			// whatever the dialog opened with.
			Control<QCheckBox>(d, "SysTraySingleClick")->setChecked(c.single);
			Control<QPushButton>(d, c.button)->click();
		});
		app.settings->SysTraySettings();
		EXPECT_EQ(app.doc.cfg.SystemTrayUse, c.use);
		// After "cancel" the option must still be the true set above, whatever the dialog was left
		// showing. Building a std::string makes this compare the text and not two pointers.
		EXPECT_EQ(app.doc.cfg.SysTraySingleClick, c.button == std::string("ok") ? c.single : true);
		EXPECT_EQ(app.tray->icon->isVisible(), c.visible);
		EXPECT_EQ(app.store.cfgSaves - saves, c.saves);
	}
}

TEST(SettingsWindows, AboutBoxNamesVersionAndBuild)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	// Filled while the box is open and checked after About has returned, so no check touches a box
	// that is already gone.
	QString text, title;
	QStringList buttons;
	AnswerNextModal([&](QWidget* modal) {
		QMessageBox* box = qobject_cast<QMessageBox*>(modal);
		ASSERT_NE(box, nullptr);
		text = box->text();
		title = box->windowTitle();
		for(QAbstractButton* b : box->buttons())
			buttons << b->text();
		// The box is read completely before this click, which ends it.
		box->buttons().front()->click();
	});
	app.settings->About();
	EXPECT_EQ(title, "About");
	EXPECT_EQ(buttons, QStringList{"Close"});
	EXPECT_TRUE(text.contains("<i>Dunmerrick Ferrowick</i>")) << text.toStdString();
	EXPECT_TRUE(text.contains("Version 1.02"));
	// The day has no leading zero and the month is a three-letter name: "Released on 5 Mar 2027"
	// matches, "Released on 05 Mar 2027" does not.
	EXPECT_TRUE(text.contains(QRegularExpression("Released on [1-9][0-9]? [A-Z][a-z][a-z] 20[0-9][0-9]")));
	EXPECT_TRUE(text.contains("Compiled with"));
}

// The name and description contain markup, which the report must show literally, character for
// character, instead of turning it into a link or bold text.
TEST(SettingsWindows, DeviceInformationShowsDeviceTextsAsText)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	DEVICE& device = *DeviceList.Add();
	device.Cfg.Name = "<a href=\"https://example.org\">Hall</a> [1]";
	device.Cfg.IpAdr = "127.0.0.9";
	device.Cfg.Description = "<b>not bold</b>";
	QString title, shown, html;
	AnswerNextDialog<WithDeviceInfoWin>([&](WithDeviceInfoWin& d) {
		title = d.windowTitle();
		shown = d.Info()->toPlainText();
		html = d.Info()->toHtml();
		// With openLinks off, QTextBrowser does not follow a clicked link by itself.
		EXPECT_FALSE(d.Info()->openLinks());
		Control<QPushButton>(d, "cancel")->click();
	});
	const int layoutSaves = app.store.layoutSaves;
	app.devices->DeviceInfo(device);
	// The title is the name followed directly by the address in brackets. The name's own "[1]"
	// stays in it unchanged.
	EXPECT_EQ(title.toStdString(), device.Cfg.Name + "[127.0.0.9]");
	EXPECT_TRUE(shown.contains(QString::fromStdString(device.Cfg.Name))) << shown.toStdString();
	EXPECT_TRUE(shown.contains("<b>not bold</b>"));
	// toHtml writes a literal "<" as an entity, so "<a " can occur here only if the name became a
	// real anchor.
	EXPECT_FALSE(html.contains("<a ")) << "no link in the report";
	EXPECT_EQ(app.store.layoutSaves - layoutSaves, 1) << "the first close stores the window's place";
	EXPECT_FALSE(app.layout[kDeviceInfoWin].empty());
	// DeviceList is global, so the device added here is taken out again before the test ends.
	DeviceList.Remove(&device);
}

TEST(SettingsWindows, ManualOpensAtTopicsByExactName)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	QMenu* help = app.findChild<QMenu*>("HelpMenu");
	ASSERT_NE(help, nullptr);
	// The menu is never popped up here, so the signal is emitted by hand to run whatever the
	// application does when it opens.
	emit help->aboutToShow();
	QAction* manual = nullptr;
	for(QAction* a : help->actions())
		if(GivenText(a) == "Manual..")
			manual = a;
	ASSERT_NE(manual, nullptr);
	EXPECT_EQ(manual->shortcut(), QKeySequence(Qt::Key_F1));
	manual->trigger();
	ASSERT_NE(app.settings->helpWin, nullptr);
	EXPECT_TRUE(app.settings->helpWin->isVisible());
	EXPECT_EQ(Title(app), ManualTitle("Overview"));

	app.ShowManual("Rules");
	EXPECT_EQ(Title(app), ManualTitle("Rules"));
	// Hidden first, so that the visibility check below proves the next call shows the window even
	// for an unknown topic.
	app.settings->helpWin->hide();
	app.ShowManual("overview"); // names are compared exactly: no such topic
	EXPECT_EQ(Title(app), ManualTitle("Rules"));
	EXPECT_TRUE(app.settings->helpWin->isVisible()) << "the window opens all the same";
	app.ShowManual("NoSuchTopic");
	// Two unknown names in a row leave the window on the last topic that was found.
	EXPECT_EQ(app.settings->helpWin->CurrentTopic(), "topic://Ferrowick/Manual/Rules_en-us");
}

TEST(SettingsWindows, HelpButtonsAndF1OpenTheirTopics)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	const struct {
		const char* how;
		// Each operation registers its answer first and then opens the dialog, whose call must
		// return before the title is checked. The functions refer to `app`, so they may run only
		// while this test's fixture is alive.
		std::function<void()> open; // the operation, with the dialog answered
		const char* title;
	} kCases[] = {
	    {"AppSettings Help",
	     [&] {
		     AnswerNextDialog<WithAppSettingsWin>([](WithAppSettingsWin& d) {
			     Control<QPushButton>(d, "Help")->click();
			     // Ends the dialog so that the call which opened it returns. The help window has
			     // to keep its topic after that.
			     d.reject();
		     });
		     app.settings->AppSettings();
	     },
	     "Application Settings"},
	    {"LogSettings Help",
	     [&] {
		     AnswerNextDialog<WithLogSettingsWin>([](WithLogSettingsWin& d) {
			     Control<QPushButton>(d, "Help")->click();
			     d.reject();
		     });
		     app.logs->LogSettings();
	     },
	     "Log Settings"},
	    {"F1 in AppSettings",
	     [&] {
		     AnswerNextDialog<WithAppSettingsWin>([](WithAppSettingsWin& d) {
			     QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
			     // The key goes to a check box inside the dialog and not to the dialog itself. Qt
			     // passes a key press the child does not accept on to its parent, which is how F1
			     // works wherever the focus is. sendEvent delivers at once and does not take
			     // ownership, so the event can live on the stack.
			     QCoreApplication::sendEvent(Control<QCheckBox>(d, "ShowNode"), &f1);
			     d.reject();
		     });
		     app.settings->AppSettings();
	     },
	     "Application Settings"},
	};
	for(const auto& c : kCases) {
		SCOPED_TRACE(c.how);
		// Goes back to a topic no case expects. Without it the title left by an earlier case could
		// satisfy a later one, as the first and third expect the same title.
		app.ShowManual("Overview");
		ASSERT_EQ(Title(app), ManualTitle("Overview"));
		c.open();
		EXPECT_EQ(Title(app), ManualTitle(c.title));
	}
}

TEST(SettingsWindows, CreateHtmlManualWritesIntoTheChosenFolder)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	TEMP_DIR out;
	ClearFileChoiceHistory();
	// The answers are used in order: the first call gets no folder, as if cancelled, and the
	// second gets `out`.
	ScriptFileChoices({std::nullopt, QString::fromStdString(out.Path())});
	app.settings->CreateHtmlManual(); // cancelled
	EXPECT_FALSE(std::filesystem::exists(out.File("Manual")));
	// Cleared between the two calls, so the check for no prompts covers the successful export
	// alone.
	ClearPromptHistory();
	app.settings->CreateHtmlManual();
	// Both calls asked for a folder, the cancelled one included, so two entries are expected.
	ASSERT_EQ(FileChoiceHistory().size(), 2u);
	EXPECT_EQ(FileChoiceHistory()[0].title, "Choose Folder to Save Manual");
	EXPECT_TRUE(FileChoiceHistory()[0].chooseFolder);
	EXPECT_TRUE(std::filesystem::exists(out.File("Manual.html")));
	EXPECT_TRUE(std::filesystem::exists(out.File("Manual/Overview_en-us.html")));
	EXPECT_TRUE(PromptHistory().empty()) << "a complete export says nothing";

	// This folder is never created, so the export has nowhere to write and must fail.
	ScriptFileChoices({QString::fromStdString(out.File("gone"))});
	// The error prompt needs an answer ready before the call that raises it.
	ScriptPromptAnswers({QMessageBox::Ok});
	app.settings->CreateHtmlManual();
	ASSERT_EQ(PromptHistory().size(), 1u) << "a failed export is reported";
	EXPECT_EQ(PromptHistory()[0].kind, kPromptError);
}

TEST(SettingsWindows, ABuildWithoutUpdateServerNeverAsks)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.updates->update.Init("", 1, 4, 'F', "LinuxOS", f.dir.Path());
	app.updates->update.AutoCheckForUpdates();
	EXPECT_FALSE(app.updates->update.IsChecking());
	EXPECT_FALSE(app.updates->update.AutoCheckArmed());
	// No check was made, so no time of a last check may be recorded.
	EXPECT_EQ(app.doc.update.LastUpdateCheck, 0);

	// Neither the Help menu nor the application settings offer the check.
	QMenu* help = app.findChild<QMenu*>("HelpMenu");
	ASSERT_NE(help, nullptr);
	emit help->aboutToShow();
	const QAction* check = app.findChild<QAction*>("CheckForUpdates");
	// Either form will do: the action may be absent altogether or exist but be hidden.
	EXPECT_TRUE(check == nullptr || !check->isVisible());
	EXPECT_FALSE(help->actions().isEmpty()) << "the rest of the menu is there";
	// Stored as true although the dialog has no box for it, so "ok" must not overwrite it with
	// false.
	app.doc.cfg.CheckUpdates = true;
	// Starts as true, so the test fails if the dialog is never answered.
	bool offered = true;
	AnswerNextDialog<WithAppSettingsWin>([&](WithAppSettingsWin& d) {
		// Looked up with findChild directly, because here a missing box is the expected result.
		offered = d.findChild<QCheckBox*>("CheckUpdates") != nullptr;
		// Gives "ok" a real change to store, so that CheckUpdates is tested across a save and not
		// just a dialog with nothing to do.
		Control<QCheckBox>(d, "ShowIp")->click();
		Control<QPushButton>(d, "ok")->click();
	});
	app.settings->AppSettings();
	EXPECT_FALSE(offered);
	EXPECT_TRUE(app.doc.cfg.CheckUpdates) << "kept as stored";
	EXPECT_FALSE(app.updates->update.IsChecking());
}
