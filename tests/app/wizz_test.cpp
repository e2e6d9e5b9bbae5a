// The assisted setup without a network: its wait page and leaving it on the first page.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTextDocument>
#include <filesystem>

#include "app/core/wizz_pages.h"

#include "devices/discovery.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_wizz_win.h"

namespace {

using Wizz = DEVICE_WINDOWS;

TEST_F(Wizz, TheWaitFillsOnceASecondAndEndsAfterTheBarIsFull)
{
	WithWizzWin win;
	win.SetProgress(0);
	std::vector<int> values;
	// Queued before RunPage, which does not return until the page has ended.
	AnswerNextDialog<WithWizzWin>([&](WithWizzWin& w) {
		// The progress step is called by hand, so no real seconds pass. Each call adds 20, which
		// makes 100 on the fifth; the sixth leaves the bar full and closes the page. A page that
		// closed early would end the loop and leave the list too short.
		for(int tick = 1; tick <= 6 && w.isVisible(); tick++) {
			app->discovery->NetworkScanProgress(w);
			values.push_back(w.Progress());
		}
	});
	// No button is pressed, so this result comes from the sixth progress call.
	EXPECT_EQ(win.RunPage("wait", kWizzProgress), kWizzContinue);
	EXPECT_EQ(values, (std::vector<int>{20, 40, 60, 80, 100, 100})) << "full on the fifth tick, closed on the sixth";
}

TEST_F(Wizz, CancelOnTheFirstPageSearchesNothingAndSavesTheConfiguration)
{
	// If the window were on already, the start-up step could open the wizard before an answer has
	// been arranged.
	QCoreApplication::processEvents(); // the start-up step, with the window still off
	app->discovery->wizzWindow = true;
	const size_t sockets = Discovery.Sockets().size();
	const int saves = app->store.cfgSaves;
	const int runs = app->discovery->wizzRuns;
	QString welcome;
	AnswerNextDialog<WithWizzWin>([&](WithWizzWin& w) {
		welcome = w.Note();
		if(QPushButton* cancel = Control<QPushButton>(w, "cancel"))
			cancel->click();
	});
	app->discovery->Wizz(true);
	EXPECT_EQ(app->discovery->wizzRuns, runs + 1);
	EXPECT_TRUE(welcome.contains("This is the first time you have run this application.")) << welcome.toStdString();
	// An unchanged socket count shows that the search was never opened.
	EXPECT_EQ(Discovery.Sockets().size(), sockets);
	EXPECT_EQ(app->store.cfgSaves, saves + 1) << "the next start is no first start";
	EXPECT_EQ(DeviceList.GetCount(), 0);
	EXPECT_FALSE(app->layout[kWizzWin].empty()) << "the placement is kept";
}

// A first start whose wizard is left on its first page stores the (empty) configuration;
// the next start over that folder opens no wizard.
TEST(WizzStarts, AWizardLeftOnItsFirstPageDoesNotComeBackAtTheNextStart)
{
	// This test does without the shared fixture, and the device list is global, so devices from
	// earlier tests have to go first.
	ClearDeviceList();
	APP_FIXTURE f;
	APP* app = &f.Open();
	QCoreApplication::processEvents(); // the start-up step, with the window off
	EXPECT_EQ(app->discovery->wizzRuns, 1) << "nothing was configured";
	app->discovery->wizzWindow = true;
	AnswerNextDialog<WithWizzWin>([](WithWizzWin& w) {
		if(QPushButton* cancel = Control<QPushButton>(w, "cancel"))
			cancel->click();
	});
	app->discovery->Wizz(true);
	EXPECT_TRUE(std::filesystem::exists(f.CfgPath()));

	// The first application must be gone before the second opens on the same folder. The old app
	// pointer is invalid from here until it is reassigned.
	f.app.reset();
	app = &f.Open();
	QCoreApplication::processEvents();
	// The count belongs to the new application object, so zero means that this start did not run
	// the wizard at all.
	EXPECT_EQ(app->discovery->wizzRuns, 0) << "the second start";
	EXPECT_EQ(DeviceList.GetCount(), 0);
}

TEST_F(Wizz, TextsFromDevicesShowAsTheyCameOnThePage)
{
	const std::string name = "<b>Bob's</b> & \"co\"";
	const std::string linkText = "</x>;title=\"<i>lamp</i>\"";
	QTextDocument shown;
	// Going through HTML and back to plain text is the actual check: unescaped tags would be taken
	// as formatting and vanish from the result.
	shown.setHtml(QString::fromStdString(WizzConfirmPage(name, linkText)));
	const QString text = shown.toPlainText();
	EXPECT_TRUE(text.contains(QString::fromStdString("Do you want to use device with IP address " + name + "?")))
	    << text.toStdString();
	// The page spaces out the link's attributes, so title="..." is looked for as title = "...",
	// with its inner tags intact.
	EXPECT_TRUE(text.contains("title = \"<i>lamp</i>\"")) << text.toStdString();
}

} // namespace
