// A rule and a BASIC program switch a control of a real device (libcoap's
// coap-server-notls on loopback) through the device list, and the device reports the
// new value when asked.

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "automation/basic.h"
#include "automation/rules.h"
#include "devices/device_list.h"
#include "tests/support/coap_peer.h"
#include "tests/support/wait_until.h"

namespace {

struct AutomationInterop : ::testing::Test {
	COAP_PEER peer;
	DEVICE* dev = nullptr;

	void SetUp() override
	{
		ASSERT_TRUE(peer.Running()) << peer.Failure();
		ASSERT_TRUE(peer.Put("lamp", "0"));
		dev = DeviceList.Add();
		dev->Cfg.Name = "Porch";
		dev->Cfg.IpAdr = peer.Address();
		dev->Cfg.PollingPeriod = 1000;
		dev->PortOverride = peer.Port();
		DEVICE_CTRL& lamp = dev->AddCtrl();
		lamp.Cfg.Name = "lamp";
		lamp.Cfg.Node = "/lamp";
		lamp.Cfg.Type = 4; // relay
		dev->Start();
		ASSERT_TRUE(Reports("0"));
		ASSERT_EQ(dev->Ctrls[0].State, 0);
	}
	void TearDown() override
	{
		if(dev)
			DeviceList.Remove(dev);
	}
	// Polls (and ticks once a second) the device list until `done` or `seconds` pass.
	bool Until(const std::function<bool()>& done, double seconds = 5)
	{
		auto lastTick = std::chrono::steady_clock::now();
		auto step = [&] {
			auto now = std::chrono::steady_clock::now();
			if(now - lastTick >= std::chrono::seconds(1)) {
				lastTick = now;
				DeviceList.TickAll();
			}
			DeviceList.PollAll();
		};
		auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
		return WaitUntil(done, timeout, step, std::chrono::milliseconds(2));
	}
	bool Idle()
	{
		return Until([&] { return dev->InFlightId == -1 && dev->Queue.empty(); });
	}
	// After the commands went out, asks the device for the control's value.
	bool Reports(const std::string& text)
	{
		if(!Idle())
			return false;
		dev->QueryStatus(0);
		return Until([&] { return dev->InFlightId == -1 && dev->Queue.empty() && dev->Ctrls[0].ValueText == text; });
	}
};

TEST_F(AutomationInterop, RuleSwitchesWithItsTimeWindow)
{
	RULES rules; // the application's: system clock and device list
	RULE r;
	r.Condition.Type = RULE_COND_TIME;
	r.Condition.StartTime = 10 * 3600;
	r.Condition.Duration = 3600;
	r.Condition.Condition = RULE_WITHIN;
	r.Action.Dev = {dev->ID, 0, dev->Ctrls[0].ID, 0};
	r.Action.Action = RULE_ON;
	rules.Append(r);

	rules.Evaluate({2026, 12, 14, 10, 30, 0, 1});
	ASSERT_TRUE(Reports("1"));
	EXPECT_EQ(dev->Ctrls[0].State, 1);
	rules.Evaluate({2026, 12, 14, 11, 0, 0, 1});
	ASSERT_TRUE(Reports("0"));
	EXPECT_EQ(dev->Ctrls[0].State, 0);
}

TEST_F(AutomationInterop, ProgramSwitchesByNames)
{
	BASIC basic; // the application's: system clock and device list
	std::string error;
	ASSERT_TRUE(basic.Load("SetDevCtrlOn \"porch\" \"lamp\"\n99: GOTO 99", error)) << error;
	basic.Tick();
	ASSERT_TRUE(Reports("on"));
	EXPECT_EQ(dev->Ctrls[0].State, 1);
	ASSERT_TRUE(basic.Load("SetOff \"LAMP\"\n99: GOTO 99", error)) << error;
	basic.Tick();
	ASSERT_TRUE(Reports("off"));
	EXPECT_EQ(dev->Ctrls[0].State, 0);
}

} // namespace
