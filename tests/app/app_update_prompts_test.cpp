// The update checker seen from the main window: the Help menu's check, the offer, the
// download and the prompts that tell the user how they went.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <functional>

#include "app/app_update.h"
#include "app/actions.h"
#include "app_fixture.h"
#include "base/format.h"
#include "tests/app/core/catalogue_texts.h"
#include "tests/support/http_test_server.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "ui/common/prompt.h"

namespace {

TEST(AppUpdatePrompts, HelpMenuCheckAsksAndDownloads)
{
	HTTP_TEST_SERVER server;
	TEMP_DIR downloads;
	server.Reply("/Install.deb", HTTP_TEST_SERVER::Response("installer"));
	server.Reply(kQuery, HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "Install.deb")})));
	APP_FIXTURE fixture;
	APP& app = fixture.Open({}, true);
	app.updates->update.Init(server.Url(""), 1, 4, 'F', "LinuxOS", downloads.Path());
	QMenu* help = app.findChild<QMenu*>("HelpMenu");
	ASSERT_NE(help, nullptr);
	emit help->aboutToShow(); // menus are filled as they open
	QAction* check = app.findChild<QAction*>("CheckForUpdates");
	ASSERT_NE(check, nullptr);
	EXPECT_EQ(GivenText(check), "Check for Updates..");

	ClearPromptHistory();
	ScriptPromptAnswers({QMessageBox::Yes, QMessageBox::Ok});
	check->trigger();
	ASSERT_TRUE(QtWaitUntil([&] { return PromptHistory().size() == 2; }));
	EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
	EXPECT_EQ(PromptHistory()[0].text.toStdString(),
	          "New version 2.01 of the software is available.\nCurrent version is 1.04.\n\nDo you want to install it?");
	EXPECT_EQ(PromptHistory()[1].kind, kPromptInfo);
	EXPECT_EQ(ReadWholeFile(downloads.File("Install.deb")), "installer");

	// No on the offer: nothing is fetched. A catalogue without this system: an error.
	ClearPromptHistory();
	ScriptPromptAnswers({QMessageBox::No});
	check->trigger();
	ASSERT_TRUE(QtWaitUntil([&] { return !app.updates->update.IsChecking(); }));
	EXPECT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(server.Requests().size(), 3u);

	server.Reply(kQuery, HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "WinOS", "setup.exe")})));
	ClearPromptHistory();
	ScriptPromptAnswers({QMessageBox::Ok});
	check->trigger();
	ASSERT_TRUE(QtWaitUntil([&] { return !app.updates->update.IsChecking(); }));
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptError);
	EXPECT_EQ(PromptHistory()[0].text.toStdString(), kNoInfo);
}

} // namespace
