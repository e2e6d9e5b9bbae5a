/*
 * Checks what the application does between being built and being ready: whether the assisted setup
 * opens, which stored parts start, and when the core begins to see the window's settings. Most
 * tests open a window on a small configuration text, call Startup() and compare the log's rows in
 * order.
 */
#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"

namespace {

TEST(Startup, AssistedSetupOnlyWhenNothingIsConfigured)
{
	// The wizard is expected only when no configuration was read and every other input is empty;
	// each further row changes one input of the first.
	struct CASE {
		const char* name;
		bool cfgRead;
		int devices, discovers, rules;
		const char* basic;
		bool wizard;
	};
	const CASE cases[] = {
	    {"nothing", false, 0, 0, 0, "", true},
	    {"a device", false, 1, 0, 0, "", false},
	    {"a discovery entry", false, 0, 1, 0, "", false},
	    {"a rule", false, 0, 0, 1, "", false},
	    {"only a BASIC text", false, 0, 0, 0, "10 x = 1", false},
	    {"a stored configuration with nothing in it", true, 0, 0, 0, "", false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(NeedsAssistedSetup(c.cfgRead, c.devices, c.discovers, c.rules, c.basic), c.wizard);
	}
}

TEST(Startup, EmptyConfigurationOpensTheWizard)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	app.Startup();
	EXPECT_EQ(app.discovery->wizzRuns, 1);
	ASSERT_FALSE(f.LogLines().empty());
	EXPECT_EQ(f.LogLines()[0], "Alert|Application starting up");
	EXPECT_EQ(app.views.logList->Cell(0, 1), "IoT application");
}

TEST(Startup, StoredBasicTextRunsAndKeepsTheWizardClosed)
{
	APP_FIXTURE f;
	APP& app = f.Open(R"({"BasicCode": "10: x = 1"})");
	app.Startup();
	EXPECT_EQ(app.discovery->wizzRuns, 0);
	EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"Alert|Application starting up", "Notice|BASIC code running"}));
}

TEST(Startup, StoredRulesApply)
{
	APP_FIXTURE f;
	APP& app = f.Open(R"({"Rules": {"Rules": [{}]}})");
	app.Startup();
	EXPECT_EQ(app.discovery->wizzRuns, 0);
	EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"Alert|Application starting up", "Notice|Rules apply"}));
}

TEST(Startup, NothingReachesTheShellBeforeTheWindowIsInstalled)
{
	APP_FIXTURE f;
	// Both values are the opposite of the defaults, so the getters show whether the file's
	// settings are in force yet.
	WriteWholeFile(f.CfgPath(), R"({"Cfg": {"ShowDevIp": false, "ShowDevCtrlNode": false}})");
	// Drops a shell that another window in this process may have installed. The window is then
	// built directly, because Open() would install it at once.
	SetShell(nullptr);
	APP app(f.dir.Path(), false);
	// Built but not installed: the core sees the defaults and logs nothing.
	Log(kAppLogSource, "Alert", "too early");
	EXPECT_TRUE(GetShowDevIp());
	EXPECT_TRUE(GetShowDevCtrlNode());
	EXPECT_EQ(app.views.logList->RowCount(), 0);
	InstallMainWindow(&app);
	EXPECT_FALSE(GetShowDevIp());
	EXPECT_FALSE(GetShowDevCtrlNode());
	Log(kAppLogSource, "Alert", "now");
	// One row only: the early line is dropped, not kept back for later.
	EXPECT_EQ(app.views.logList->RowCount(), 1);
}

TEST(Startup, WithoutATrayTheOnlyWindowIsNeverHidden)
{
	// The offscreen platform has no system tray: close-to-tray and minimise-to-tray
	// behave as "no tray".
	APP_FIXTURE f;
	APP& app = f.Open(R"({"Cfg": {"SystemTrayUse": 2}})");
	// The document keeps the stored choice; only the mode in effect falls back to 0.
	EXPECT_EQ(app.doc.cfg.SystemTrayUse, 2);
	EXPECT_EQ(app.tray->Use(), 0);
	EXPECT_EQ(app.tray->icon, nullptr);
}

} // namespace
