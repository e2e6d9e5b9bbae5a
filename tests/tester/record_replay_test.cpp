// The recorder and the replay together, in one process with the real main window: what a
// user did while the runner recorded replays to the same end state.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/actions.h"
#include "tester/tester.h"
#include "tests/app/app_fixture.h"
#include "tests/support/key_press.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/settings/with_log_settings_win.h"

Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

constexpr const char* kCfg = R"({"SaveLogPeriod": 0, "BasicCode": "10: x = 1"})";

// A left click at `at` of `widget`, delivered by the platform path as a user's click is.
void ClickAt(QWidget* widget, QPoint at)
{
	static int timestamp = 0;
	QWindow* window = widget->window()->windowHandle();
	const QPointF local = widget->mapTo(widget->window(), at);
	const QPointF global = widget->mapToGlobal(at);
	timestamp += 1000;
	qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
	                    timestamp);
	qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
	                    timestamp + 1);
	QApplication::processEvents();
}

// The entry of `menu` given `text` (before its access key was chosen).
QAction* EntryNamed(const QMenu* menu, const QString& text)
{
	for(QAction* a : menu->actions())
		if(GivenText(a) == text)
			return a;
	return nullptr;
}

std::vector<std::string> ReadLines(const std::string& path)
{
	std::ifstream in(path);
	std::vector<std::string> lines;
	for(std::string l; std::getline(in, l);)
		lines.push_back(l);
	return lines;
}

// A runner on `script` that ends neither the process nor the test's event loop.
struct RUN {
	std::unique_ptr<TESTER> tester = std::make_unique<TESTER>();
	int exitCode = 999;
	RUN(const std::string& script, const std::string& log)
	{
		theTester = tester.get();
		tester->onExit = [this](int code) { exitCode = code; };
		tester->onAbort = [this](int code) { exitCode = code; };
		tester->Open(script, log);
	}
};

bool Shown(APP& app)
{
	app.show();
	return QtWaitUntil([&] { return app.windowHandle() && app.windowHandle()->isExposed(); });
}

TEST(RecordReplay, ARecordedSessionReplaysToTheSameEndState)
{
	// Recording: the script has nothing to run, so the user's work is written as lines.
	APP_FIXTURE rec;
	WriteWholeFile(rec.dir.File("empty.txt"), "; the user works from here on\n");
	RUN recording(rec.dir.File("empty.txt"), rec.dir.File("TestLog"));
	APP& app = rec.Open(kCfg);
	ASSERT_TRUE(Shown(app));
	ASSERT_TRUE(recording.tester->Runner().Recording());

	QMenuBar* bar = app.findChild<QMenuBar*>();
	ASSERT_NE(bar, nullptr);
	QMenu* settingsMenu = app.findChild<QMenu*>("SettingsMenu");
	ASSERT_NE(settingsMenu, nullptr);
	QAction* settings = settingsMenu->menuAction();
	const QPoint title = bar->actionGeometry(settings).center();
	ClickAt(bar, title);
	QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
	ASSERT_NE(menu, nullptr);
	QAction* entry = EntryNamed(menu, "Log Settings..");
	ASSERT_NE(entry, nullptr);
	const QPoint item = menu->actionGeometry(entry).center();
	const QPoint itemInMain = app.mapFromGlobal(menu->mapToGlobal(item));
	AnswerNextDialog<WithLogSettingsWin>([](WithLogSettingsWin& dialog) {
		ASSERT_TRUE(QtWaitUntil([&] { return dialog.isActiveWindow() && dialog.focusWidget(); }));
		PressKey(&dialog, Qt::Key_Down);
		PressKey(&dialog, Qt::Key_Down);
		PressKey(&dialog, Qt::Key_Return, "\r");
	});
	ClickAt(menu, item);
	ASSERT_EQ(app.eventLog.Period, 2);
	recording.tester.reset();

	// The input lines as recorded: clicks in main-window coordinates, each key once.
	const QPoint titleInMain = bar->mapTo(&app, title);
	std::vector<std::string> input, script;
	// Made into a script as a user would: the replay waits for the main window's menu and
	// for the dialog before it acts.
	std::vector<std::string> waits = {"Settings", "Time to Save Log"};
	for(const std::string& line : ReadLines(rec.dir.File("TestLog"))) {
		if(line.rfind("T\t\t", 0) != 0) {
			if(line.rfind("C\t\t", 0) == 0 || line.rfind("P\t\t", 0) == 0 || line.rfind("K\t\t", 0) == 0) {
				input.push_back(line);
				script.push_back(line);
			}
			continue;
		}
		if(!waits.empty() && line == "T\t\t\"" + waits.front() + "\"") {
			script.push_back("U\t\t" + waits.front());
			waits.erase(waits.begin());
		}
	}
	const std::vector<std::string> expected = {
	    "C\t\tLEFT UP " + std::to_string(titleInMain.x()) + "," + std::to_string(titleInMain.y()),
	    "C\t\tLEFT UP " + std::to_string(itemInMain.x()) + "," + std::to_string(itemInMain.y()),
	    "P\t\tDOWN",
	    "P\t\tDOWN",
	    "K\t\t\\r",
	};
	EXPECT_EQ(input, expected);
	EXPECT_TRUE(waits.empty());

	// Replay in a fresh application on the same starting configuration.
	APP_FIXTURE rep;
	std::ofstream(rep.dir.File("replay.txt")) << [&] {
		std::string text;
		for(const std::string& l : script)
			text += l + "\n";
		return text;
	}();
	RUN replay(rep.dir.File("replay.txt"), rep.dir.File("TestLog"));
	APP& again = rep.Open(kCfg);
	ASSERT_TRUE(Shown(again));
	EXPECT_TRUE(QtWaitUntil([&] {
		return again.eventLog.Period == 2 && replay.tester->Runner().Recording() && !QApplication::activeModalWidget();
	}));
	EXPECT_EQ(again.eventLog.Period, app.eventLog.Period);
	EXPECT_NE(ReadWholeFile(rep.CfgPath()).find("\"SaveLogPeriod\": 2"), std::string::npos);
	EXPECT_EQ(replay.tester->Runner().Failures(), 0);
	replay.tester.reset();
	const std::vector<std::string> log = ReadLines(rep.dir.File("TestLog"));
	for(const std::string& line : expected)
		EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

} // namespace
