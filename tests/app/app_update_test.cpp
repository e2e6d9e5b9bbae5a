// The update checker: saving a download, the check and the download against a scripted
// server on loopback, the timed check. (The main window's prompts: app_update_prompts_test.)

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>

#include "app/app_update.h"
#include "base/format.h"
#include "tests/app/core/catalogue_texts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Covers a saved file, an empty download and a folder that is missing. An empty body counts as a
// failed download and leaves no file, and the missing folder is not created.
TEST(UpdateCatalogue, SaveDownloadMessages)
{
	TEMP_DIR dir;
	UPDATE_OFFER saved = APP_UPDATE::SaveDownload("installer", dir.Path(), "Install.deb");
	EXPECT_FALSE(saved.Error);
	EXPECT_EQ(saved.Message, "New version of the software has been placed into the Download folder.&"
	                         "Stop this application, uninstall it and run the downloaded installer.");
	EXPECT_EQ(ReadWholeFile(dir.File("Install.deb")), "installer");

	UPDATE_OFFER empty = APP_UPDATE::SaveDownload("", dir.Path(), "Other.deb");
	EXPECT_TRUE(empty.Error);
	EXPECT_EQ(empty.Message, "Failed to download software.&Try again later.");
	EXPECT_FALSE(std::filesystem::exists(dir.File("Other.deb")));

	UPDATE_OFFER missing = APP_UPDATE::SaveDownload("installer", dir.File("no-such-folder"), "Install.deb");
	EXPECT_TRUE(missing.Error);
	EXPECT_EQ(missing.Message, "Failed to save software in Download folder.");
	EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder")));
}

// A checker pointed at a scripted server, counting its completion calls.
class UpdateChecker : public ::testing::Test {
protected:
	HTTP_TEST_SERVER server;
	TEMP_DIR downloads;
	FAKE_CLOCK clock;
	UPDATE_SETTINGS settings;
	// Works on the fixture's own settings and clock, which the tests read and move while it runs.
	// Declared after them, it is destroyed before them.
	std::unique_ptr<APP_UPDATE> update;
	int checkDone = 0, downloadDone = 0;

	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running.
		ASSERT_TRUE(server.Listening());
		update = std::make_unique<APP_UPDATE>(settings, clock);
		// The installed version is 1.04 of product 'F' for "LinuxOS"; the catalogue entries in the
		// tests are newer, equal or foreign compared with this.
		update->Init(server.Url(""), 1, 4, 'F', "LinuxOS", downloads.Path());
		// Short limits let a server that falls silent end the request within seconds.
		update->checkOptions.idleTimeout = 2s;
		update->downloadOptions.idleTimeout = 2s;
		update->WhenCheckDone = [this] { checkDone++; };
		update->WhenDownloadDone = [this] { downloadDone++; };
	}

	void Check(bool manual)
	{
		// Starts a check and runs the Qt event loop until it has ended. The assertion leaves only
		// this helper: after a timeout the calling test goes on to its own checks.
		update->CheckForUpdates(manual);
		ASSERT_TRUE(QtWaitUntil([&] { return !update->IsChecking(); }));
	}
};

TEST_F(UpdateChecker, CheckAgainstTheServer)
{
	// `calls` tells whether the user would hear of the result. Against the installed 1.04, entry
	// 2, 1 is a newer version, 1, 7 a newer revision and 1, 4 the latest. A timed check that finds
	// the latest stays silent with 0 calls, while the same reply to a manual check gives 1.
	// Unusable replies leave the message empty and the error flag unset.
	struct CASE {
		const char* name;
		std::string reply;
		bool manual;
		int calls; // of WhenCheckDone
		std::string message;
		bool error;
	};
	const CASE cases[] = {
	    {"newer version, timed", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "v2.deb")})), false,
	     1, kNewVersion, false},
	    {"newer revision, timed", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 1, 7, "LinuxOS", "r.deb")})), false,
	     1, kNewRevision, false},
	    {"latest, timed: nothing shown", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 1, 4, "LinuxOS", "x")})),
	     false, 0, kLatest, false},
	    {"latest, asked for", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 1, 4, "LinuxOS", "x")})), true, 1,
	     kLatest, false},
	    {"other operating system only", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 3, 0, "WinOS", "x.exe")})),
	     true, 1, kNoInfo, true},
	    {"malformed", HTTP_TEST_SERVER::Response("{\"Products\": [tru"), true, 1, "", false},
	    {"no products", HTTP_TEST_SERVER::Response(R"({"Products": []})"), true, 1, "", false},
	    {"HTTP 500", HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "v2.deb")}), 500), true, 1, "",
	     false},
	    {"empty reply", HTTP_TEST_SERVER::Response(""), true, 1, "", false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		server.Reply(kQuery, c.reply);
		checkDone = 0;
		// Moves the time on, so that the last comparison needs a time stored by this very check;
		// the one left by the case before would be 10 seconds old.
		clock.Advance(10);
		Check(c.manual);
		EXPECT_EQ(checkDone, c.calls);
		EXPECT_EQ(update->CheckMessage, c.message);
		EXPECT_EQ(update->CheckError, c.error);
		EXPECT_EQ(settings.LastUpdateCheck, clock.UnixNow());
	}
	// The request line is the text before the first line break; the headers after it are not
	// compared.
	for(const std::string& request : server.Requests())
		EXPECT_EQ(request.substr(0, request.find("\r\n")), std::string("GET ") + kQuery + " HTTP/1.1");
}

TEST_F(UpdateChecker, UnreachableServerIsReportedOnlyWhenAskedFor)
{
	// A second Init replaces the address set in SetUp. Port 1 of the local machine is expected to
	// have no listener, so the connection is refused.
	update->Init("http://127.0.0.1:1", 1, 4, 'F', "LinuxOS", downloads.Path());
	Check(false);
	EXPECT_EQ(checkDone, 0);
	// A check that fails still records its time, though nothing is reported.
	EXPECT_EQ(settings.LastUpdateCheck, clock.UnixNow());
	Check(true);
	EXPECT_EQ(checkDone, 1);
	EXPECT_TRUE(update->CheckError);
	// rfind from position 0 tests only how the message begins, which leaves the rest of it free to
	// vary.
	EXPECT_EQ(update->CheckMessage.rfind("Unable to reach the update server.&Cannot connect to 127.0.0.1:1", 0), 0u)
	    << update->CheckMessage;
}

TEST_F(UpdateChecker, SecondRequestWhileCheckingIsIgnored)
{
	server.Reply(kQuery, HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "v2.deb")})));
	update->CheckForUpdates(true);
	// Follows without the event loop running in between, so it meets a check that is still under
	// way.
	update->CheckForUpdates(true);
	ASSERT_TRUE(QtWaitUntil([&] { return !update->IsChecking(); }));
	EXPECT_EQ(checkDone, 1);
	EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UpdateChecker, DownloadKeepsFoldersInTheRequestButNotInTheName)
{
	std::string installer(100000, 'i');
	server.Reply("/setup/x64/Install.deb", HTTP_TEST_SERVER::Response(installer));
	server.Reply(kQuery, HTTP_TEST_SERVER::Response(Catalogue({Entry("F", 2, 1, "LinuxOS", "setup/x64/Install.deb")})));
	// Starts the download from inside the completion call and replaces the counting handler, so
	// checkDone stays 0 in this test.
	update->WhenCheckDone = [this] { update->DownloadSoftware(); }; // as on Yes
	Check(false);
	// Waits for both the completion call and the end of the downloading state, because the next
	// downloads need the checker to be free.
	ASSERT_TRUE(QtWaitUntil([&] { return downloadDone == 1 && !update->IsDownloading(); }));
	EXPECT_FALSE(update->DownloadError) << update->DownloadMessage;
	EXPECT_EQ(ReadWholeFile(downloads.File("Install.deb")), installer);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads.Path()), {}), 1); // no temporary left

	// A missing installer is an empty download; a name that could leave the folder is
	// refused before anything is fetched.
	const std::pair<const char*, const char*> failures[] = {
	    {"gone.deb", "Failed to download software.&Try again later."},
	    {"setup/..", "Failed to save software in Download folder."},
	};
	// InstallerFile is set by hand in place of a check's result. The server is asked once for
	// "gone.deb" and not at all for "setup/..", so the count is compared with the one taken just
	// before.
	for(const auto& [file, message] : failures) {
		SCOPED_TRACE(file);
		size_t requests = server.Requests().size();
		update->InstallerFile = file;
		update->DownloadSoftware();
		ASSERT_TRUE(QtWaitUntil([&] { return !update->IsDownloading(); }));
		EXPECT_TRUE(update->DownloadError);
		EXPECT_EQ(update->DownloadMessage, message);
		EXPECT_EQ(server.Requests().size(), requests + (std::string(file) == "gone.deb" ? 1 : 0));
	}
}

TEST_F(UpdateChecker, TimedCheckAsksAtMostOnceADay)
{
	server.Reply(kQuery, HTTP_TEST_SERVER::Response(R"({"Products": []})"));
	auto queries = [&] { return server.Requests().size(); };
	// The timer is not armed by Init; the first AutoCheckForUpdates() does that.
	EXPECT_FALSE(update->AutoCheckArmed());
	update->AutoCheckForUpdates(); // never asked before
	ASSERT_TRUE(QtWaitUntil([&] { return !update->IsChecking(); }));
	EXPECT_EQ(queries(), 1u);
	EXPECT_TRUE(update->AutoCheckArmed());

	// One second short of the interval nothing is asked. The further second makes the time since
	// the last check exactly kAutoCheckSeconds, and that is already enough.
	clock.Advance(APP_UPDATE::kAutoCheckSeconds - 1);
	update->AutoCheckForUpdates();
	EXPECT_FALSE(update->IsChecking());
	clock.Advance(1);
	update->AutoCheckForUpdates();
	ASSERT_TRUE(QtWaitUntil([&] { return !update->IsChecking(); }));
	EXPECT_EQ(queries(), 2u);

	// With the setting off, even ten intervals bring no request, yet the timer stays armed.
	settings.EnableAutoCheck = false;
	clock.Advance(10 * APP_UPDATE::kAutoCheckSeconds);
	update->AutoCheckForUpdates();
	EXPECT_FALSE(update->IsChecking());
	EXPECT_TRUE(update->AutoCheckArmed());
	EXPECT_EQ(queries(), 2u);
}

TEST_F(UpdateChecker, DestroyingCancelsAWaitingWorker)
{
	server.Hang(kQuery);
	// The server takes the request but does not answer. With the 2 seconds from SetUp the wait
	// could end by itself; with 60, only cancelling can end it within the limit below.
	update->checkOptions.idleTimeout = 60s;
	update->CheckForUpdates(true);
	// Once the request has arrived, the worker is known to be waiting for the reply when the
	// checker is destroyed.
	ASSERT_TRUE(QtWaitUntil([&] { return !server.Requests().empty(); }));
	QElapsedTimer timer;
	timer.start();
	update.reset();
	EXPECT_LT(timer.elapsed(), 2000);
	QCoreApplication::processEvents(); // a late outcome must find no receiver
	EXPECT_EQ(checkDone, 0);
}

} // namespace
