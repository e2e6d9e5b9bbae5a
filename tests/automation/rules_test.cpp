/*
 * Runs rules against in-memory devices and a clock that the tests move by hand, and checks which
 * commands come out. A test sets input states and calls Evaluate with a local time; the rules test
 * their chains and send commands, which the fake device list records and answers at once with the
 * new state. SecondTick then handles what time alone causes: ends of timed actions and edges of
 * time windows. Rules carry latches, applied actions and planned times from call to call, so the
 * order of steps matters. Taking the recorded values empties the record, so the next expectation
 * covers just what was sent since.
 */
#include "automation/rules.h"

#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "tests/automation/fake_devices.h"
#include "tests/support/fake_clock.h"

namespace {

using Values = std::vector<std::string>;

// Device 1 holds the inputs A, B, C (IDs 1..3) and the outputs X, Y (IDs 4, 5); device 2
// holds two lights of the group "lights".
struct RulesFixture : ::testing::Test {
	FAKE_CLOCK clock;
	FAKE_DEVICES devices{&clock};
	RULES rules{clock, devices};
	LOCAL_TIME noon{2026, 12, 14, 12, 0, 0, 1}; // a Monday

	void SetUp() override
	{
		devices.AddDevice(1, "Hall");
		devices.AddDevice(2, "Garden");
		// Controls start as -1, unknown, in FAKE_CTRL; 0 makes them known and off, so that a
		// toggle or "Inactive" has something to work from.
		for(auto [id, name] : {std::pair{1, "A"}, {2, "B"}, {3, "C"}, {4, "X"}, {5, "Y"}})
			devices.AddCtrl(devices.devices[0], id, name).state = 0;
		devices.AddCtrl(devices.devices[1], 1, "L1", "lights").state = 0;
		devices.AddCtrl(devices.devices[1], 2, "L2", "lights").state = 0;
	}
	FAKE_CTRL& Ctrl(int id) { return *devices.Ctrl(1, id); }
	void Set(int id, int state, double value = 0)
	{
		Ctrl(id).state = state;
		Ctrl(id).value = value;
		Ctrl(id).current = true;
	}
	// Condition and action both sit on device 1. duration counts when follow is false: 0 is a
	// pulse, -1 has no end, and a positive value is seconds.
	static RULE Rule(int condCtrl, int code, int more, int actCtrl, int action, bool follow = true, int duration = 0)
	{
		RULE r;
		r.Condition.Type = RULE_COND_DEVICE;
		r.Condition.Dev = FAKE_DEVICES::Ref(1, condCtrl);
		r.Condition.Condition = code;
		r.Condition.More = more;
		r.Action.Type = RULE_ACT_DEVICE;
		r.Action.Dev = FAKE_DEVICES::Ref(1, actCtrl);
		r.Action.Action = action;
		r.Action.Follow = follow;
		r.Action.Duration = duration;
		return r;
	}
	// One second later on both clocks, then the per-second check.
	void Tick(int seconds = 1)
	{
		for(int i = 0; i < seconds; i++) {
			clock.AdvanceMs(1000);
			noon.second++;
			rules.SecondTick(noon);
		}
	}
};

// Days says on which day a window starts, with Monday in bit 0, while LOCAL_TIME counts weekdays
// from Sunday as 0. A Monday window from 22:00 for four hours therefore still holds on Tuesday at
// 01:59:59, but not on Monday at 01:00, which would belong to a Sunday start. Days 0 means every
// day. The start second is inside the window and the end second outside.
TEST(RuleTimeWindow, EdgesWeekdaysAndMidnight)
{
	enum { MON = 1, TUE = 2, FRI = 5, SAT = 6, SUN = 0 };
	struct CASE {
		const char* name;
		int start, duration, days, code;
		int weekday, h, m, s;
		bool holds;
	} cases[] = {
	    {"just before start", 8 * 3600, 3600, 0, RULE_WITHIN, MON, 7, 59, 59, false},
	    {"start inclusive", 8 * 3600, 3600, 0, RULE_WITHIN, MON, 8, 0, 0, true},
	    {"just before end", 8 * 3600, 3600, 0, RULE_WITHIN, MON, 8, 59, 59, true},
	    {"end exclusive", 8 * 3600, 3600, 0, RULE_WITHIN, MON, 9, 0, 0, false},
	    {"outside before", 8 * 3600, 3600, 0, RULE_OUTSIDE, MON, 7, 59, 59, true},
	    {"outside at start", 8 * 3600, 3600, 0, RULE_OUTSIDE, MON, 8, 0, 0, false},
	    {"outside at end", 8 * 3600, 3600, 0, RULE_OUTSIDE, MON, 9, 0, 0, true},
	    {"night: Monday before", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, MON, 21, 59, 59, false},
	    {"night: Monday start", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, MON, 22, 0, 0, true},
	    {"night: Monday last second", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, MON, 23, 59, 59, true},
	    {"night: Tuesday midnight", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, TUE, 0, 0, 0, true},
	    {"night: Tuesday before end", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, TUE, 1, 59, 59, true},
	    {"night: Tuesday end", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, TUE, 2, 0, 0, false},
	    {"night: not Monday early", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, MON, 1, 0, 0, false},
	    {"night: not Tuesday late", 22 * 3600, 4 * 3600, 1, RULE_WITHIN, TUE, 22, 0, 0, false},
	    {"night: Sunday into Monday", 22 * 3600, 4 * 3600, 1 << 6, RULE_WITHIN, MON, 1, 0, 0, true},
	    {"weekend: Saturday", 10 * 3600, 7200, (1 << 5) | (1 << 6), RULE_WITHIN, SAT, 10, 0, 0, true},
	    {"weekend: Sunday end", 10 * 3600, 7200, (1 << 5) | (1 << 6), RULE_WITHIN, SUN, 11, 59, 59, true},
	    {"weekend: Friday", 10 * 3600, 7200, (1 << 5) | (1 << 6), RULE_WITHIN, FRI, 10, 0, 0, false},
	    {"whole day", 0, 86400, 0, RULE_WITHIN, FRI, 23, 59, 59, true},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		RULE_CONDITION cond;
		cond.Type = RULE_COND_TIME;
		cond.StartTime = c.start;
		cond.Duration = c.duration;
		cond.Days = c.days;
		cond.Condition = c.code;
		LOCAL_TIME t{2026, 12, 14, c.h, c.m, c.s, c.weekday};
		EXPECT_EQ(cond.TestTime(t), c.holds);
	}
}

// The result is an opening or a closing strictly after the given second: at exactly 22:00 it is
// the closing at 26 hours, that is 02:00 the next day. At 01:00 the window begun the evening
// before is still open, so its end comes before tonight's start.
TEST(RuleTimeWindow, NextBoundaryLooksIntoTheNextDay)
{
	RULE_CONDITION cond;
	cond.Type = RULE_COND_TIME;
	cond.StartTime = 22 * 3600;
	cond.Duration = 4 * 3600;
	const std::int64_t day = LocalSeconds({2026, 12, 14, 0, 0, 0, 1});
	EXPECT_EQ(cond.NextBoundary(day + 21 * 3600), day + 22 * 3600);
	EXPECT_EQ(cond.NextBoundary(day + 22 * 3600), day + 26 * 3600); // tomorrow 02:00
	EXPECT_EQ(cond.NextBoundary(day + 1 * 3600), day + 2 * 3600);   // tonight's end
	EXPECT_EQ(cond.NextBoundary(day + 3 * 3600), day + 22 * 3600);
	EXPECT_EQ(LocalSeconds({2026, 12, 15, 0, 0, 0, 2}) - day, 86400); // across the month: Dec 31 -> Jan 1
	EXPECT_EQ(LocalSeconds({2027, 1, 1, 0, 0, 0, 5}) - LocalSeconds({2026, 12, 31, 0, 0, 0, 4}), 86400);
}

// The condition remembers that it held, so the steps depend on their order. With Greater 25 and
// hysteresis 2, 26 holds and latches; 24 still holds, as it is above 25 - 2; 23 is not above 23
// and releases; then 24 fails against the full 25.
TEST_F(RulesFixture, HysteresisAndFractions)
{
	struct STEP {
		int code;
		double level, hysteresis, value;
		bool holds;
	} steps[] = {
	    {RULE_GREATER, 25, 2, 26, true},     {RULE_GREATER, 25, 2, 24, true},  // latched
	    {RULE_GREATER, 25, 2, 23, false},    {RULE_GREATER, 25, 2, 24, false}, // no longer latched
	    {RULE_GREATER, 25, 0, 26, true},     {RULE_GREATER, 25, 0, 25, false},
	    {RULE_GREATER, 25.5, 0, 25.9, true}, {RULE_GREATER, 25.5, 0, 25.4, false},
	    {RULE_LESS, 0, 0, -5, true},         {RULE_LESS, 0, 1, 0.5, false},
	    {RULE_EQUAL, 20, 1, 20, true},       {RULE_EQUAL, 20, 1, 21, true},
	    {RULE_EQUAL, 20, 1, 21.5, false},    {RULE_NOT_EQUAL, 20, 5, 20, false},
	    {RULE_LESS_EQUAL, 10, 0, 10, true},  {RULE_GREATER_EQUAL, 10, 0, 9.99, false},
	};
	RULE_CONDITION cond;
	cond.Dev = FAKE_DEVICES::Ref(1, 1);
	for(const STEP& s : steps) {
		SCOPED_TRACE(testing::Message() << "code " << s.code << " value " << s.value);
		cond.Condition = s.code;
		cond.Level = s.level;
		cond.Hysteresis = s.hysteresis;
		Set(1, 1, s.value);
		bool missing = false;
		EXPECT_EQ(cond.TestDevice(devices, missing), s.holds);
		EXPECT_FALSE(missing);
	}
}

// missing separates a condition that cannot be read from one that is false. An offline device or
// an unknown control sets it, except that "Offline" itself can be answered. A state of -1 is
// readable and just does not count as active.
TEST_F(RulesFixture, OfflineAndUnknownControls)
{
	RULE_CONDITION cond;
	cond.Dev = FAKE_DEVICES::Ref(1, 1);
	cond.Condition = RULE_OFFLINE;
	bool missing = false;
	devices.devices[0].offline = true;
	EXPECT_TRUE(cond.TestDevice(devices, missing));
	EXPECT_FALSE(missing);
	cond.Condition = RULE_ACTIVE;
	EXPECT_FALSE(cond.TestDevice(devices, missing));
	EXPECT_TRUE(missing);
	devices.devices[0].offline = false;
	missing = false;
	cond.Dev = FAKE_DEVICES::Ref(1, 99);
	EXPECT_FALSE(cond.TestDevice(devices, missing));
	EXPECT_TRUE(missing);
	missing = false;
	Set(1, -1);
	cond.Dev = FAKE_DEVICES::Ref(1, 1);
	EXPECT_FALSE(cond.TestDevice(devices, missing)); // "Active" needs a known state
	EXPECT_FALSE(missing);
}

// A or B and C means (A or B) and C; only the chain's last rule acts.
TEST_F(RulesFixture, ChainsGroupLeftToRight)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_OR, 5, RULE_ON));
	rules.Append(Rule(2, RULE_ACTIVE, RULE_AND, 5, RULE_ON));
	rules.Append(Rule(3, RULE_ACTIVE, RULE_DO, 4, RULE_ON));
	// Going through the eight combinations shows the grouping: with A on and C off, A or (B and C)
	// would switch X on, but (A or B) and C leaves it off.
	for(int mask = 0; mask < 8; mask++) {
		bool a = mask & 1, b = mask & 2, c = mask & 4;
		SCOPED_TRACE(testing::Message() << "A " << a << " B " << b << " C " << c);
		Set(1, a);
		Set(2, b);
		Set(3, c);
		rules.Evaluate(noon);
		EXPECT_EQ(Ctrl(4).state, (a || b) && c ? 1 : 0);
		EXPECT_EQ(Ctrl(5).state, 0); // rules inside a chain never act
	}
}

TEST_F(RulesFixture, ContinuationsActOnTheSameResult)
{
	RULE first = Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON);
	first.Action.With = true;
	RULE second = Rule(99, RULE_INACTIVE, RULE_DO, 5, RULE_ON); // its condition is never read
	second.Action.With = true;
	RULE third = Rule(99, RULE_INACTIVE, RULE_DO, 0, RULE_ON);
	third.Action.Type = RULE_ACT_GROUP;
	third.Action.Group = "lights";
	for(const RULE& r : {first, second, third})
		rules.Append(r);
	Set(1, 1);
	rules.Evaluate(noon);
	// X, Y and the two lights make four commands, since a group command is recorded once per
	// member.
	EXPECT_EQ(devices.TakeValues(), (Values{"1", "1", "1", "1"}));
	Set(1, 0);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), (Values{"0", "0", "0", "0"}));
}

// An unreadable condition stops its own chain and its continuations, not later rules.
TEST_F(RulesFixture, UnreadableConditionStopsOnlyItsChain)
{
	RULE lost = Rule(99, RULE_ACTIVE, RULE_AND, 4, RULE_ON);
	RULE end = Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON);
	end.Action.With = true;
	RULE cont = Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON);
	RULE later = Rule(2, RULE_ACTIVE, RULE_DO, 5, RULE_ON);
	for(const RULE& r : {lost, end, cont, later})
		rules.Append(r);
	Set(1, 1);
	Set(2, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(Ctrl(4).state, 0);
	EXPECT_EQ(devices.sent, (std::vector<SENT>{{"1", 1, 5, {}, kCmdRule, 0}}));
}

// A pulse ends one tick after it starts and is then held: further evaluations send nothing while
// the condition stays true. One evaluation with the condition false releases it, and the next true
// one pulses again.
TEST_F(RulesFixture, PulseHoldsUntilTheConditionFalls)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON, false, 0));
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
	Tick();
	EXPECT_EQ(devices.TakeValues(), Values{"0"});
	rules.Evaluate(noon); // still true: held
	Tick(3);
	EXPECT_TRUE(devices.TakeValues().empty());
	Set(1, 0);
	rules.Evaluate(noon); // false once: released, nothing to revert
	EXPECT_TRUE(devices.TakeValues().empty());
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
}

TEST_F(RulesFixture, TimedEndRunsOnTheMonotonicClock)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_OFF, false, 5));
	// X must be on first, so that switching it off is a change and the end has something to
	// restore.
	Set(4, 1);
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"0"});
	Tick(4);
	EXPECT_TRUE(devices.TakeValues().empty());
	// Midnight or a clock set back an hour does not move the end.
	noon = {2026, 12, 14, 11, 0, 0, 1};
	// The argument is the second of the day that was expected less the one now shown, so it is
	// positive when the clock goes back. Four ticks ran before the jump, and the fifth ends the
	// action although the local time is now an hour earlier.
	rules.ClockJump(3600);
	Tick();
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
	EXPECT_EQ(rules.GetNextEnd(), -1);
}

TEST_F(RulesFixture, ForeverIsNeverRevertedByTime)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON, false, -1));
	Set(1, 1);
	rules.Evaluate(noon);
	Tick(100);
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
	EXPECT_EQ(rules.GetNextEnd(), -1);
}

TEST_F(RulesFixture, FollowRevertsWhenTheConditionFalls)
{
	// A toggle sent again on the second Evaluate would switch Y back off, so the applied state has
	// to stop it.
	RULE toggle = Rule(2, RULE_ACTIVE, RULE_DO, 5, RULE_TOGGLE);
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON));
	rules.Append(toggle);
	Set(1, 1);
	Set(2, 1);
	rules.Evaluate(noon);
	rules.Evaluate(noon); // nothing changes: nothing sent again
	EXPECT_EQ(devices.TakeValues(), (Values{"1", "1"}));
	Set(1, 0);
	Set(2, 0);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), (Values{"0", "0"}));
}

// The value that undoes a toggle depends on the control's present state, which an offline device
// does not give. The revert is dropped and not kept for later: Applied is cleared as well.
TEST_F(RulesFixture, ToggleRevertOnAnUnreadableControlSendsNothing)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_TOGGLE, false, 2));
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
	devices.devices[0].offline = true;
	Tick(2);
	EXPECT_TRUE(devices.TakeValues().empty());
	EXPECT_FALSE(rules.Get(0).Action.Applied);
}

// Unlike a pulse, an oscillation is not held after its end: the next Evaluate with the condition
// still true starts it again, without the condition having to fall first.
TEST_F(RulesFixture, OscillateRearmsAndRestarts)
{
	rules.Append(Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_OSCILLATE, false, 2));
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
	Tick(2);
	EXPECT_EQ(devices.TakeValues(), Values{"0"});
	rules.Evaluate(noon); // the device's report: still true, so it starts again
	EXPECT_EQ(devices.TakeValues(), Values{"1"});
}

TEST_F(RulesFixture, SetLevelIsNotResentWithinTolerance)
{
	RULE r = Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_SET_LEVEL);
	r.Action.Level = 25.5;
	rules.Append(r);
	Set(1, 1);
	Set(4, 1, 10);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"25.5"});
	Set(4, 1, 25.501); // the device reports the level back, slightly rounded
	rules.Evaluate(noon);
	EXPECT_TRUE(devices.TakeValues().empty());
	Set(4, 1, 20);
	rules.Evaluate(noon);
	EXPECT_EQ(devices.TakeValues(), Values{"25.5"});
	Set(1, 0);
	rules.Evaluate(noon); // never reverted
	EXPECT_TRUE(devices.TakeValues().empty());
}

// The first member found stands for the group. With L1 on, nothing is sent even though L2 is off;
// with L1 off, the command goes to both.
TEST_F(RulesFixture, GroupActionDecidesOnItsFirstMember)
{
	RULE r = Rule(1, RULE_ACTIVE, RULE_DO, 0, RULE_ON);
	r.Action.Type = RULE_ACT_GROUP;
	r.Action.Group = "lights";
	rules.Append(r);
	devices.devices[1].ctrls[0].state = 1; // first member already on
	Set(1, 1);
	rules.Evaluate(noon);
	EXPECT_TRUE(devices.sent.empty());
	devices.devices[1].ctrls[0].state = 0;
	rules.Evaluate(noon);
	ASSERT_EQ(devices.sent.size(), 2u);
	EXPECT_EQ(devices.sent[1], (SENT{"1", 2, 2, "lights", kCmdRule, 0}));
}

// Local time of a civil date in the process's zone (TZ decides).
std::int64_t UnixOfLocal(int year, int month, int day, int hour, int minute)
{
	std::tm tm{};
	tm.tm_year = year - 1900;
	tm.tm_mon = month - 1;
	tm.tm_mday = day;
	tm.tm_hour = hour;
	tm.tm_min = minute;
	// -1 lets mktime work out whether daylight saving applies on that date; 0 would take the time
	// as standard time.
	tm.tm_isdst = -1;
	return std::mktime(&tm);
}

// A window from 22:00 for four hours, driven second by second from the clock: it opens,
// closes after midnight, and opens again the next evening without any device change.
TEST_F(RulesFixture, WindowAcrossMidnightOpensAndCloses)
{
	RULE r = Rule(0, RULE_WITHIN, RULE_DO, 4, RULE_ON);
	r.Condition.Type = RULE_COND_TIME;
	r.Condition.StartTime = 22 * 3600;
	r.Condition.Duration = 4 * 3600;
	rules.Append(r);
	clock.SetUnix(UnixOfLocal(2026, 12, 14, 21, 0));
	rules.Evaluate(clock.LocalNow());
	std::vector<std::pair<int, std::string>> changes;
	// 26 hours from 21:00 reach 23:00 the next day, past two openings and one closing. Evaluate is
	// not called again, so SecondTick alone has to notice them. Changes are keyed by hour * 100 +
	// minute, so 02:00 is 200.
	for(int s = 1; s <= 26 * 3600; s++) {
		clock.Advance(1);
		LOCAL_TIME t = clock.LocalNow();
		rules.SecondTick(t);
		for(std::string& v : devices.TakeValues())
			changes.push_back({t.hour * 100 + t.minute, v});
	}
	EXPECT_EQ(changes, (std::vector<std::pair<int, std::string>>{{2200, "1"}, {200, "0"}, {2200, "1"}}));
}

// A boundary missed by a clock step forward is still taken; a step back plans again.
TEST_F(RulesFixture, ClockJumpsPlanTheWindowsAgain)
{
	RULE r = Rule(0, RULE_WITHIN, RULE_DO, 4, RULE_ON);
	r.Condition.Type = RULE_COND_TIME;
	r.Condition.StartTime = 10 * 3600;
	r.Condition.Duration = 3600;
	rules.Append(r);
	clock.SetUnix(UnixOfLocal(2026, 12, 14, 9, 30));
	rules.Evaluate(clock.LocalNow());
	EXPECT_TRUE(devices.TakeValues().empty());

	clock.SetUnix(clock.UnixNow() + 3600); // 10:30: the opening was skipped over
	// The next second expected was 09:30:01 and the clock shows 10:30:00, which makes -3599; the
	// step back below makes 3601 in the same way. ClockJump comes before SecondTick so that the
	// windows are planned for the new time.
	rules.ClockJump(-3599);
	rules.SecondTick(clock.LocalNow());
	EXPECT_EQ(devices.TakeValues(), Values{"1"});

	clock.SetUnix(clock.UnixNow() - 3600); // back to 09:30: outside again
	rules.ClockJump(3601);
	rules.SecondTick(clock.LocalNow());
	EXPECT_EQ(devices.TakeValues(), Values{"0"});
}

// The night clocks go forward (in Europe/Berlin 02:00 becomes 03:00): driven as the main
// window drives it (a clock jump when the second of the day does not advance by one), a
// timed action still lasts its real length and a window still closes at its local end.
TEST_F(RulesFixture, DaylightSavingNight)
{
	RULE timed = Rule(1, RULE_ACTIVE, RULE_DO, 4, RULE_ON, false, 7200);
	RULE window = Rule(0, RULE_WITHIN, RULE_DO, 5, RULE_ON);
	window.Condition.Type = RULE_COND_TIME;
	window.Condition.StartTime = 3600;
	window.Condition.Duration = 3 * 3600; // 01:00 to 04:00 local
	rules.Append(timed);
	rules.Append(window);
	clock.SetUnix(UnixOfLocal(2027, 3, 28, 1, 30));
	Set(1, 1);
	const std::int64_t start = clock.UnixNow();
	rules.Evaluate(clock.LocalNow());
	EXPECT_EQ(devices.TakeValues(), (Values{"1", "1"}));
	std::vector<std::pair<std::int64_t, SENT>> sent;
	int previous = clock.LocalNow().SecondOfDay();
	for(int s = 1; s <= 4 * 3600; s++) {
		clock.Advance(1);
		LOCAL_TIME t = clock.LocalNow();
		// The modulo lets midnight pass as a normal step from 86399 to 0. In Berlin the jump goes
		// from 7199 to 10800, so ClockJump gets 7200 - 10800 = -3600.
		if(t.SecondOfDay() != (previous + 1) % 86400)
			rules.ClockJump(previous + 1 - t.SecondOfDay());
		previous = t.SecondOfDay();
		rules.SecondTick(t);
		for(const SENT& x : devices.sent)
			sent.push_back({clock.UnixNow() - start, x});
		devices.sent.clear();
	}
	ASSERT_EQ(sent.size(), 2u);
	std::map<int, std::int64_t> revertedAfter; // control ID -> real seconds
	for(const auto& [when, x] : sent)
		revertedAfter[x.ctrl] = when;
	EXPECT_EQ(revertedAfter[4], 7200);                                   // two real hours
	// Taken from the local calendar and not as a fixed number, so it holds in other zones too:
	// 5400 real seconds in Berlin, where an hour is skipped, and 9000 where none is.
	EXPECT_EQ(revertedAfter[5], UnixOfLocal(2027, 3, 28, 4, 0) - start); // 04:00 local
}

} // namespace
