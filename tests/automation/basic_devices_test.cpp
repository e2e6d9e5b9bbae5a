#include "automation/basic.h"

#include <gtest/gtest.h>

#include "tests/automation/fake_devices.h"
#include "tests/support/fake_clock.h"

namespace {

// Device "Hall" (ID 1) with controls X (ID 4) and Y (ID 5); device "Garden" (ID 2) with
// the lights L1, L2 of the group "lights".
struct BasicDevices : ::testing::Test {
	FAKE_CLOCK clock;
	FAKE_DEVICES devices{&clock};
	BASIC basic{clock, devices};

	void SetUp() override
	{
		devices.AddDevice(1, "Hall");
		devices.AddDevice(2, "Garden");
		devices.AddCtrl(devices.devices[0], 4, "X").state = 0;
		devices.AddCtrl(devices.devices[0], 5, "Y").state = 0;
		devices.AddCtrl(devices.devices[1], 1, "L1", "lights").state = 0;
		devices.AddCtrl(devices.devices[1], 2, "L2", "lights").state = 0;
	}
	FAKE_CTRL& X() { return *devices.Ctrl(1, 4); }
	// Loads `text` followed by an endless idle loop and runs one slice.
	void RunOnce(const std::string& text)
	{
		std::string error;
		ASSERT_TRUE(basic.Load(text + "\n99: GOTO 99", error)) << error;
		basic.Tick();
	}
	double Number(const char* name)
	{
		double v = -999;
		EXPECT_TRUE(basic.GetNumber(name, v)) << name;
		return v;
	}
};

// SetOn / SetOff by name and by device and control: state x last duration x statement.
TEST_F(BasicDevices, SwitchDecisionTable)
{
	struct CASE {
		int state;
		int lastDuration;
		const char* statement;
		const char* sent; // nullptr: nothing
	} cases[] = {
	    {0, 0, "SetOn \"X\"", "on"},
	    {1, 0, "SetOn \"X\"", nullptr},
	    {1, 30, "SetOn \"X\"", "on"},
	    {0, 30, "SetOn \"X\"", "on"},
	    {1, 0, "SetOff \"X\"", "off"},
	    {0, 0, "SetOff \"X\"", nullptr},
	    {0, 30, "SetOff \"X\"", "off"},
	    {1, 30, "SetOff \"X\"", "off"},
	    {0, 0, "SetDevCtrlOn \"hall\" \"X\"", "on"},
	    {1, 0, "SetDevCtrlOn 1 1", nullptr},
	    {1, 30, "SetDevCtrlOn 1 1", "on"},
	    {1, 0, "SetDevCtrlOff 1 1", "off"},
	    {0, 0, "SetDevCtrlOff \"Hall\" 1", nullptr},
	    {0, 30, "SetDevCtrlOff \"Hall\" 1", "off"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(testing::Message() << c.statement << " state " << c.state << " duration " << c.lastDuration);
		X().state = c.state;
		X().lastDuration = c.lastDuration;
		devices.sent.clear();
		RunOnce(c.statement);
		if(!c.sent)
			EXPECT_TRUE(devices.sent.empty());
		else
			EXPECT_EQ(devices.sent, (std::vector<SENT>{{c.sent, 1, 4, {}, kCmdProgram, 0}}));
	}
	// An offline device: nothing.
	devices.devices[0].offline = true;
	X().state = 0;
	devices.sent.clear();
	RunOnce("SetOn \"X\"");
	EXPECT_TRUE(devices.sent.empty());
}

TEST_F(BasicDevices, TimedOnSendsOncePerSecond)
{
	std::string error;
	ASSERT_TRUE(basic.Load("TimedOn \"X\" 120\nTimedOn \"X\" 120\n99: GOTO 99", error)) << error;
	basic.Tick(); // twice within the same second: once
	EXPECT_EQ(devices.sent, (std::vector<SENT>{{"on", 1, 4, {}, kCmdProgram, 120}}));
	clock.Advance(1);
	ASSERT_TRUE(basic.Load("TimedOn \"X\" 120\n99: GOTO 99", error));
	basic.Tick(); // a second later the end moves: again
	EXPECT_EQ(devices.sent.size(), 2u);

	devices.sent.clear();
	RunOnce("TimedOn \"X\" 0\nTimedOn \"X\" (-5)\nTimedDevCtrlOn 1 1 0\nTimedGrpOn \"lights\" (-1)");
	EXPECT_TRUE(devices.sent.empty());
	RunOnce("TimedOff \"X\" 10");
	EXPECT_EQ(devices.sent, (std::vector<SENT>{{"off", 1, 4, {}, kCmdProgram, 10}}));
}

TEST_F(BasicDevices, ReadingControls)
{
	X().state = 1;
	X().value = -5.7;
	devices.AddCtrl(devices.devices[1], 3, "Probe").state = -1;
	devices.devices[1].ctrls.back().type = 16;
	RunOnce("a = IsActive \"X\"\nb = IsInactive \"X\"\nv = Value \"X\"\nd = DevCtrlValue \"Hall\" \"X\"\n"
	        "u = IsActive \"Probe\"\nw = IsDevCtrlActive 2 3\nt = DevCtrlType \"Garden\" \"Probe\"\n"
	        "n = DevCnt\nc = DevCtrlCnt \"GARDEN\"\nz = DevCtrlCnt \"Cellar\"\n"
	        "o = IsDevCtrlActive \"Garden\" \"X\"\nk = 7\nk = IsDevCtrlActive 0 1\nm = 7\nm = IsDevCtrlActive 3 1");
	EXPECT_EQ(Number("a"), 1);
	EXPECT_EQ(Number("b"), 0);
	EXPECT_EQ(Number("v"), -5.7);
	EXPECT_EQ(Number("d"), -5); // the integer part
	EXPECT_EQ(Number("u"), 0);  // an unknown state is not active
	EXPECT_EQ(Number("w"), 0);
	EXPECT_EQ(Number("t"), 16);
	EXPECT_EQ(Number("n"), 2);
	EXPECT_EQ(Number("c"), 3);
	EXPECT_EQ(Number("z"), 0);
	EXPECT_EQ(Number("o"), 1); // a control of another device is taken when the named device has none
	EXPECT_NE(Number("k"), 7); // device 0: nothing read, the temporary's old content assigned
	EXPECT_NE(Number("m"), 7);
}

TEST_F(BasicDevices, SettingValues)
{
	X().state = 1;
	X().value = 25.5;
	RunOnce("SetDevCtrlValue \"Hall\" \"X\" 25.5\nSetDevCtrlValue \"Hall\" \"Y\" 30\nSetValue \"X\" \"dim\"\n"
	        "SetValue \"Y\" 12.25\nSetGrpOn \"nobody\"\nSetGrpOff \"lights\"\nSetDevCtrlValue 1 2 \"raw\"");
	std::vector<SENT> expected = {
	    {"30", 1, 5, {}, kCmdProgram, 0},        {"dim", 1, 4, {}, kCmdProgram, 0},
	    {"12.25", 1, 5, {}, kCmdProgram, 0},     {"off", 2, 1, "lights", kCmdProgram, 0},
	    {"off", 2, 2, "lights", kCmdProgram, 0}, {"raw", 1, 5, {}, kCmdProgram, 0},
	};
	EXPECT_EQ(devices.sent, expected);
}

// A name given as a constant is looked up once and then found through the cache; a name
// held in a variable is looked up every time.
TEST_F(BasicDevices, NameCache)
{
	std::string error;
	ASSERT_TRUE(basic.Load("a = IsActive \"Y\"\nn = \"Y\"\nb = IsActive n\n99: GOTO 99", error));
	basic.Tick();
	ASSERT_TRUE(basic.Load("a = IsActive \"Y\"\na = IsActive \"Y\"\na = IsActive \"Y\"\n99: GOTO 99", error));
	devices.lookups = 0;
	basic.Tick();
	EXPECT_EQ(devices.lookups, 1);
	ASSERT_TRUE(basic.Load("n = \"Y\"\na = IsActive n\na = IsActive n\n99: GOTO 99", error));
	devices.lookups = 0;
	basic.Tick();
	EXPECT_EQ(devices.lookups, 2);
}

} // namespace
