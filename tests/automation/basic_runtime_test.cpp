#include "automation/basic.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/automation/fake_devices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_shell.h"

namespace {

struct BasicRuntime : ::testing::Test {
	FAKE_CLOCK clock;
	FAKE_DEVICES devices{&clock};
	BASIC basic{clock, devices};
	RECORDING_SHELL log;

	void Load(const std::string& text)
	{
		std::string error;
		ASSERT_TRUE(basic.Load(text, error)) << error;
		log.Lines.clear();
	}
	// Runs `ticks` 100 ms ticks; the notices printed, each prefixed by its tick number.
	std::vector<std::string> Run(int ticks)
	{
		std::vector<std::string> out;
		for(int i = 1; i <= ticks; i++) {
			clock.AdvanceMs(100);
			basic.Tick();
			for(const std::string& line : log.Texts())
				out.push_back(std::to_string(i) + ":" + line.substr(line.rfind('|') + 1));
			log.Lines.clear();
		}
		return out;
	}
	double Number(const char* name)
	{
		double v = NAN;
		EXPECT_TRUE(basic.GetNumber(name, v)) << name;
		return v;
	}
};

using Lines = std::vector<std::string>;

TEST_F(BasicRuntime, SlicesPerTick)
{
	struct CASE {
		const char* name;
		const char* source;
		int ticks;
		Lines printed;
	} cases[] = {
	    {"empty program", "", 3, {}},
	    // The slice that runs PRINT uses up its budget; the next one only rewinds.
	    {"one PRINT", "PRINT 1", 4, {"1:1", "3:1"}},
	    {"PRINT in a GOTO loop", "10: PRINT 1\nGOTO 10", 3, {"1:1", "2:1", "3:1"}},
	    {"END pauses one tick", "PRINT 1\nPRINT 2\nEND", 4, {"1:1", "1:2", "3:1", "3:2"}},
	    {"RETURN without GOSUB restarts", "PRINT 1\nRETURN\nPRINT 2", 3, {"1:1", "2:1", "3:1"}},
	    {"items joined", "PRINT \"a\" 1.5 \"b\" 1 / 4 -7\nEND", 1, {"1:a1.5b-6.75"}},
	    {"division by zero", "PRINT 1 / z \" \" z / z\nEND", 1, {"1:inf nan"}},
	    {"endless loop yields", "10: GOTO 10", 2, {}},
	    {"strings compare with = and <>",
	     "s = \"on\"\nIF s = \"on\" THEN PRINT \"eq\"\nIF s <> \"off\" THEN PRINT \"ne\"\n"
	     "IF s = \"off\" THEN PRINT \"bad\"\nIF s <> \"on\" THEN PRINT \"bad\"\nEND",
	     1,
	     {"1:eq", "1:ne"}},
	    {"a string against a number always holds", "IF \"a\" > 1 THEN PRINT \"yes\"\nEND", 1, {"1:yes"}},
	    {"THEN number jumps", "IF 1 < 2 THEN 10\nPRINT \"skipped\"\n10: PRINT \"here\"\nEND", 1, {"1:here"}},
	    {"constant comparison in IF", "IF 2 < 1 THEN PRINT \"bad\"\nIF 1 = 1 THEN PRINT \"ok\"\nEND", 1, {"1:ok"}},
	    {"constants are never written", "(\"a\" = \"b\")\nPRINT \"a\"\nEND", 1, {"1:a"}},
	    {"MID and LEN",
	     "s = MID \"hello\" 2 3\nt = MID \"hello\" 4 10\nu = \"old\"\nu = MID \"hello\" 0 2\n"
	     "PRINT s \" \" t \" \" u \" \" LEN \"hello\"\nEND",
	     1,
	     {"1:ell lo lo 5"}}, // MID that does nothing leaves its temporary as it was
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		Load(c.source);
		EXPECT_EQ(Run(c.ticks), c.printed);
	}
}

// FOR loops over several slices: each slice runs at most as many instructions as the
// program has.
TEST_F(BasicRuntime, ForLoops)
{
	struct CASE {
		const char* name;
		const char* source;
		Lines printed;
	} cases[] = {
	    {"to the limit", "FOR i = 1 TO 3\nPRINT i\nNEXT i\nPRINT \"after \" i", {"1", "2", "3", "after 4"}},
	    // The loop ends once the variable passes the limit, not only when it equals it.
	    {"a step past the limit",
	     "FOR i = 1 TO 10 STEP 4\nPRINT i\nNEXT i\nPRINT \"after \" i",
	     {"1", "5", "9", "after 13"}},
	    {"counting down", "FOR i = 10 TO 1 STEP -4\nPRINT i\nNEXT i\nPRINT \"after \" i", {"10", "6", "2", "after -2"}},
	    {"the variable counts as its integer part",
	     "FOR i = 1 TO 3\ni = i + 0.7\nPRINT i\nNEXT i",
	     {"1.7", "2.7", "3.7"}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		Load(std::string(c.source) + "\n99: GOTO 99");
		Lines printed;
		for(const std::string& line : Run(10))
			printed.push_back(line.substr(line.find(':') + 1));
		EXPECT_EQ(printed, c.printed);
	}
}

// A subroutine called inside an expression reuses the temporaries; the caller's
// intermediate values survive the call.
TEST_F(BasicRuntime, ValuesLiveAcrossAGosubInAnExpression)
{
	Load("a = 3\nx = a * 2 + (GOSUB 100)\nEND\n100: y = 5 * 7 + 1\nRETURN 10");
	Run(1);
	EXPECT_EQ(Number("x"), 16);
	EXPECT_EQ(Number("y"), 36);
}

TEST_F(BasicRuntime, ReturnWithoutValueDeliversVariableZero)
{
	Load("a = 42\nb = GOSUB 10\nEND\n10: RETURN");
	Run(1);
	EXPECT_EQ(Number("b"), 42);
}

TEST_F(BasicRuntime, GosubDepthWrapsAt256)
{
	// After 256 nested calls the depth counter is back at 0: the RETURN restarts the
	// program instead of returning into the 256th call.
	Load("10: d = d + 1\nIF d > 256 THEN 20\nGOSUB 10\n20: PRINT d\nRETURN");
	Lines printed;
	for(const std::string& line : Run(300))
		printed.push_back(line.substr(line.find(':') + 1));
	ASSERT_GE(printed.size(), 3u);
	EXPECT_EQ(Lines(printed.begin(), printed.begin() + 3), (Lines{"257", "258", "259"}));
}

TEST_F(BasicRuntime, SleepResumesAfterItsTimeOnly)
{
	Load("PRINT 1\nSleep 250\nPRINT 2");
	EXPECT_EQ(Run(5), (Lines{"1:1", "4:2", "5:1"}));

	// Zero and negative sleeps do not sleep.
	Load("Sleep 0\nSleep -5\nPRINT 1");
	EXPECT_EQ(Run(3), (Lines{"1:1", "3:1"}));
	EXPECT_FALSE(basic.IsAsleep());

	// A load cancels the previous program's wake-up.
	Load("Sleep 100000");
	Run(1);
	EXPECT_TRUE(basic.IsAsleep());
	Load("PRINT 3\nEND");
	EXPECT_FALSE(basic.IsAsleep());
	EXPECT_EQ(Run(1), (Lines{"1:3"}));
}

// Timers count monotonic seconds from the load: setting the wall clock back or passing
// midnight neither delays nor loses them.
TEST_F(BasicRuntime, TimersRunOnTheMonotonicClock)
{
	clock.SetLocal({2026, 12, 14, 23, 59, 0, 1});
	basic.SecondTick(clock.LocalNow());
	Load("t = SetTimer 120\n10: x = TimedOut t\nIF x = 0 THEN 20\nPRINT \"due\"\nEND\n20: Sleep 1000\nGOTO 10");
	Run(1);
	EXPECT_EQ(Number("t"), 120); // right after a load the timer scale starts at 0
	clock.SetUnix(clock.UnixNow() - 3600);
	std::vector<std::string> printed;
	int ticks = 0;
	while(printed.empty() && ticks < 2000) {
		printed = Run(1);
		ticks++;
	}
	EXPECT_EQ(printed, (Lines{"1:due"}));
	EXPECT_NEAR(ticks, 1200, 15);
}

TEST_F(BasicRuntime, TimeFunctionsReadLocalTime)
{
	clock.SetLocal({2026, 12, 20, 13, 45, 30, 0}); // a Sunday
	Load("h = TimeHour\nm = TimeMin\ns = TimeSec\nd = TimeDay\nEND");
	Run(1);
	EXPECT_EQ(Number("h"), 13);
	EXPECT_EQ(Number("m"), 45);
	EXPECT_EQ(Number("s"), 30);
	EXPECT_EQ(Number("d"), 7);
}

TEST_F(BasicRuntime, OperandsOutsideTheirTablesReadNothing)
{
	Load("x = 1\ns = \"a\"");
	double number = 7;
	std::string text;
	EXPECT_FALSE(basic.GetOperand({BK_NUM_VAR, 5}, &number, nullptr));
	EXPECT_EQ(number, 0);
	EXPECT_FALSE(basic.GetOperand({BK_STR_VAR, 0}, &number, nullptr)); // not asked for a text
	EXPECT_TRUE(basic.GetOperand({BK_IMMEDIATE, -1}, &number, nullptr));
	EXPECT_EQ(number, 4294967295.0);
	basic.SetOperand({BK_STR_CONST, 0}, 0, "changed");
	basic.SetOperand({BK_NUM_VAR, 99}, 3, "");
	ASSERT_TRUE(basic.GetOperand({BK_STR_CONST, 0}, nullptr, &text));
	EXPECT_EQ(text, "a");
}

TEST(BasicLoad, SyntaxErrorLeavesNoProgram)
{
	FAKE_CLOCK clock;
	FAKE_DEVICES devices;
	BASIC basic(clock, devices);
	std::string error;
	ASSERT_TRUE(basic.Load("PRINT 1", error));
	EXPECT_FALSE(basic.Load("PRINT 1\nGOTO 99", error));
	EXPECT_EQ(error, "Missing label 99 called from line 2");
	EXPECT_TRUE(basic.GetProgram().empty());
	RECORDING_SHELL log;
	basic.Tick();
	EXPECT_TRUE(log.Lines.empty());
}

} // namespace
