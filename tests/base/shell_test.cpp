/*
 * Checks that the shell functions give defaults while no shell is set and reach the recording
 * shell once it is constructed.
 */
#include "base/shell.h"

#include <gtest/gtest.h>

#include "tests/support/recording_shell.h"

namespace {

TEST(Shell, DefaultsWithoutAMainWindowThenForwards)
{
	SetShell(nullptr);
	Log(kAppLogSource, "Alert", "lost");
	EXPECT_FALSE(SaveCfg());
	EXPECT_EQ(GetCfgFolder(), "");
	EXPECT_TRUE(GetShowDevIp());
	EXPECT_TRUE(GetShowDevCtrlNode());

	RECORDING_SHELL shell;
	shell.CfgFolder = "/cfg";
	shell.ShowIp = false;
	shell.ShowCtrlNode = false;
	Log(kAppLogSource, "Alert", "kept");
	EXPECT_TRUE(SaveCfg());
	EXPECT_EQ(GetCfgFolder(), "/cfg");
	EXPECT_FALSE(GetShowDevIp());
	EXPECT_FALSE(GetShowDevCtrlNode());
	SetShell(nullptr);
	// Only "kept" arrives: "lost" was logged with no shell set and is not delivered later.
	ASSERT_EQ(shell.Texts().size(), 1u);
	EXPECT_EQ(shell.Texts()[0], "IoT application|Alert|kept");
}

} // namespace
