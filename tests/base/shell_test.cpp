#include "base/shell.h"

#include <gtest/gtest.h>

namespace {

struct RECORDING_SHELL : SHELL {
	std::vector<std::string> lines;
	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t>) override
	{
		lines.push_back(source + "|" + type + "|" + message);
	}
	void DeviceUpdated(DEVICE&, int) override {}
	DEVICE* DeviceDiscovered(const std::string&, int, const COAP_MSG&) override { return nullptr; }
	bool SaveCfg() override { return true; }
	std::string GetCfgFolder() const override { return "/cfg"; }
	bool GetShowDevIp() const override { return false; }
	bool GetShowDevCtrlNode() const override { return false; }
};

TEST(Shell, DefaultsWithoutAMainWindowThenForwards)
{
	SetShell(nullptr);
	Log(kAppLogSource, "Alert", "lost");
	EXPECT_FALSE(SaveCfg());
	EXPECT_EQ(GetCfgFolder(), "");
	EXPECT_TRUE(GetShowDevIp());
	EXPECT_TRUE(GetShowDevCtrlNode());

	RECORDING_SHELL shell;
	SetShell(&shell);
	Log(kAppLogSource, "Alert", "kept");
	EXPECT_TRUE(SaveCfg());
	EXPECT_EQ(GetCfgFolder(), "/cfg");
	EXPECT_FALSE(GetShowDevIp());
	EXPECT_FALSE(GetShowDevCtrlNode());
	SetShell(nullptr);
	ASSERT_EQ(shell.lines.size(), 1u);
	EXPECT_EQ(shell.lines[0], "IoT application|Alert|kept");
}

} // namespace
