/*
 * Exercises the rules behind a hand-sent command: what a control's present value suggests, which
 * input fields go with it, what command a finished choice becomes, and what is kept for next time.
 * An ACTUATE_CHOICE is the common input. CommandOf turns it into the command for one control and
 * GroupCommandOf into the one for a group, while ReadyToSend has to agree with whichever of the
 * two applies. Remember then copies the parts that were used into ACTUATE_SETTINGS. Most tests are
 * tables of rows, and real devices are built only to collect group names.
 */
#include "devices/forms/actuate_command.h"

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"

namespace {

TEST(ActuateCommand, ValueTextProposesTheReversingCommandAndItsFields)
{
	// The proposal is passed straight on to ActuateFields, so a row checks both steps: "25.5"
	// proposes "Level", which brings the level field and no duration, while "on" proposes "off",
	// which brings a duration and no level.
	struct ROW {
		const char* value;
		const char* proposed;
		bool duration, level;
	};
	// A text without a rule of its own falls back to "on", the empty value included. The match is
	// on the whole text, so "opened" does not count as "open".
	const ROW rows[] = {
	    {"on", "off", true, false},      {"off", "on", true, false},          {"1", "0", true, false},
	    {"0", "1", true, false},         {"open", "close", true, false},      {"close", "open", true, false},
	    {"closed", "open", true, false}, {"locked", "unlocked", true, false}, {"unlocked", "locked", true, false},
	    {"25.5", "Level", false, true},  {"10", "Level", false, true}, // a number that is not "1" or "0"
	    {"-5", "on", true, false},                                     // a sign is not a digit
	    {"", "on", true, false},         {"ON", "on", true, false},    // compared with case
	    {"on ", "on", true, false},                                    // and exactly
	    {"opened", "on", true, false},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(std::string("value \"") + row.value + "\"");
		const std::string proposed = ProposedCommand(row.value);
		EXPECT_EQ(proposed, row.proposed);
		const ACTUATE_FIELDS fields = ActuateFields(proposed, false);
		EXPECT_TRUE(fields.Command);
		EXPECT_EQ(fields.Duration, row.duration);
		EXPECT_EQ(fields.Level, row.level);
		EXPECT_FALSE(fields.Raw);
		// Raw mode takes over whatever the command is.
		const ACTUATE_FIELDS raw = ActuateFields(proposed, true);
		EXPECT_FALSE(raw.Command || raw.Duration || raw.Level);
		EXPECT_TRUE(raw.Raw);
	}
}

TEST(ActuateCommand, RememberedFormatsShowAsAListEntryOrDefault)
{
	// Each pair is the stored format and the key shown for it, with -2 as the key of the Default
	// entry. Negative values and numbers without an entry, such as 7 or 112, come out as -2, but 0
	// is an entry of its own and must not be taken for "unset".
	const std::pair<int, int> rows[] = {
	    {-1, -2}, {-5, -2}, {-2, -2}, {0, 0},     {40, 40}, {41, 41},  {42, 42},
	    {47, 47}, {50, 50}, {60, 60}, {110, 110}, {7, -2},  {112, -2}, {1000, -2},
	};
	for(const auto& [stored, shown] : rows)
		EXPECT_EQ(RawFormatKey(stored), shown) << stored;
}

TEST(ActuateCommand, ChoiceDecidesWhatOneControlIsSent)
{
	using CMD = std::optional<ACTUATE_COMMAND>;
	auto choice = [](std::string command, std::optional<double> level, int duration, bool raw = false,
	                 std::string rawCmd = {}, int rawFormat = -2) {
		ACTUATE_CHOICE c;
		c.Command = std::move(command);
		c.Level = level;
		c.Duration = duration;
		c.UseRaw = raw;
		c.RawCmd = std::move(rawCmd);
		c.RawFormat = rawFormat;
		return c;
	};
	struct ROW {
		const char* name;
		ACTUATE_CHOICE choice;
		// An empty optional means that nothing may be sent. An empty payload is something else: in
		// raw mode it is still a command.
		CMD expected;
	};
	// A level is sent as its number in text and drops the duration: "Level" with 50.0 and 30 gives
	// "50" with duration 0. A word ignores the level, as "locked" does with 3.0. Format is -1
	// outside raw mode, whereas raw passes on the chosen key, even -2, and leaves the spaces
	// around its payload alone.
	const ROW rows[] = {
	    {"a word with its duration", choice("on", std::nullopt, 30), ACTUATE_COMMAND{"on", kCmdManual, 30, -1}},
	    {"a word that is not reversed keeps its duration", choice("open", std::nullopt, 60),
	     ACTUATE_COMMAND{"open", kCmdManual, 60, -1}},
	    {"permanent", choice("locked", 3.0, 0), ACTUATE_COMMAND{"locked", kCmdManual, 0, -1}},
	    {"a whole level", choice("Level", 50.0, 30), ACTUATE_COMMAND{"50", kCmdManual, 0, -1}},
	    {"a fractional level", choice("Level", 12.5, 0), ACTUATE_COMMAND{"12.5", kCmdManual, 0, -1}},
	    {"a negative level", choice("Level", -0.25, 0), ACTUATE_COMMAND{"-0.25", kCmdManual, 0, -1}},
	    {"Level without a number", choice("Level", std::nullopt, 0), std::nullopt},
	    {"no command chosen", choice("", 5.0, 10), std::nullopt},
	    {"raw unchanged, format chosen", choice("on", 4.0, 30, true, " {\"v\": 1} ", 50),
	     ACTUATE_COMMAND{" {\"v\": 1} ", kCmdRaw, 0, 50}},
	    {"raw in the control's own format", choice("Level", std::nullopt, 0, true, "x", -2),
	     ACTUATE_COMMAND{"x", kCmdRaw, 0, -2}},
	    {"raw with an empty payload", choice("", std::nullopt, 0, true, "", 0), ACTUATE_COMMAND{"", kCmdRaw, 0, 0}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const CMD sent = CommandOf(row.choice);
		// Has to stop the test on a mismatch, because the block below reads row.expected whenever
		// a command came back.
		ASSERT_EQ(sent.has_value(), row.expected.has_value());
		if(sent) {
			EXPECT_EQ(sent->Value, row.expected->Value);
			EXPECT_EQ(sent->Source, row.expected->Source);
			EXPECT_EQ(sent->Duration, row.expected->Duration);
			EXPECT_EQ(sent->Format, row.expected->Format);
		}
		// The button state and the command must not drift apart: a choice is ready exactly when
		// CommandOf yields something.
		EXPECT_EQ(ReadyToSend(row.choice, false), row.expected.has_value());
	}
}

TEST(ActuateCommand, GroupCommandNeedsAGroupAndACommand)
{
	struct ROW {
		const char* name;
		const char* group;
		const char* command;
		std::optional<double> level;
		int duration;
		std::optional<ACTUATE_COMMAND> expected;
	};
	const ROW rows[] = {
	    {"capitalised word as it stands", "Lights", "On", std::nullopt, 300,
	     ACTUATE_COMMAND{"On", kCmdManual, 300, -1}},
	    {"level", "Lights", "Level", 12.5, 300, ACTUATE_COMMAND{"12.5", kCmdManual, 0, -1}},
	    {"level without a number", "Lights", "Level", std::nullopt, 0, std::nullopt},
	    {"no group", "", "On", std::nullopt, 0, std::nullopt},
	    {"no command", "Lights", "", std::nullopt, 0, std::nullopt},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		ACTUATE_CHOICE c;
		c.Group = row.group;
		c.Command = row.command;
		c.Level = row.level;
		c.Duration = row.duration;
		c.UseRaw = true; // a group has no raw mode: left over, it changes nothing
		c.RawCmd = "raw";
		EXPECT_EQ(GroupCommandOf(c), row.expected);
		EXPECT_EQ(ReadyToSend(c, true), row.expected.has_value());
	}
}

TEST(ActuateCommand, RememberChangesOnlyWhatTheChoiceUsed)
{
	// The starting values differ from one another and from most rows, so a field written by
	// mistake shows up.
	ACTUATE_SETTINGS start;
	start.LastCmdDuration = 30;
	start.LastCmdLevel = 20;
	start.LastUseRawCmd = false;
	start.LastRawCmd = "old";
	start.LastRawCmdFmtType = -1;
	auto words = [](const char* command, int duration, std::optional<double> level = std::nullopt) {
		ACTUATE_CHOICE c;
		c.Command = command;
		c.Duration = duration;
		c.Level = level;
		return c;
	};
	// Duration 600 and level 99 are bait: a raw choice must leave both remembered values alone, so
	// the raw rows still expect 30 and 20.
	auto raw = [](const char* payload, int format) {
		ACTUATE_CHOICE c;
		c.Command = "on";
		c.Duration = 600;
		c.Level = 99;
		c.UseRaw = true;
		c.RawCmd = payload;
		c.RawFormat = format;
		return c;
	};
	struct ROW {
		const char* name;
		ACTUATE_CHOICE choice;
		bool changed;
		int duration;
		double level;
		bool useRaw;
		const char* rawCmd;
		int rawFormat;
	};
	// `changed` is the expected result of Remember. In the "Level" rows the duration of 600 is not
	// used and 30 stays. In the first raw row payload and format count as the same, so the change
	// comes from entering raw mode alone.
	const ROW rows[] = {
	    {"same duration", words("on", 30, 5.0), false, 30, 20, false, "old", -1},
	    {"new duration", words("off", 300), true, 300, 20, false, "old", -1},
	    {"same level", words("Level", 600, 20.0), false, 30, 20, false, "old", -1},
	    {"new level, duration kept", words("Level", 600, 7.5), true, 30, 7.5, false, "old", -1},
	    {"raw, same payload, Default kept for -1", raw("old", -2), true, 30, 20, true, "old", -1},
	    {"raw, new payload and format", raw("new", 50), true, 30, 20, true, "new", 50},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		ACTUATE_SETTINGS s = start;
		EXPECT_EQ(Remember(s, row.choice), row.changed);
		EXPECT_EQ(s.LastCmdDuration, row.duration);
		EXPECT_EQ(s.LastCmdLevel, row.level);
		EXPECT_EQ(s.LastUseRawCmd, row.useRaw);
		EXPECT_EQ(s.LastRawCmd, row.rawCmd);
		EXPECT_EQ(s.LastRawCmdFmtType, row.rawFormat);
	}

	// Once in raw mode, the same raw choice again changes nothing; leaving it does.
	ACTUATE_SETTINGS s = start;
	Remember(s, raw("p", 0));
	EXPECT_FALSE(Remember(s, raw("p", 0)));
	s.LastRawCmdFmtType = -5;
	EXPECT_FALSE(Remember(s, raw("p", -2))) << "every negative format is Default";
	// The duration is the 30 already stored, so only the switch out of raw mode can make this
	// true.
	EXPECT_TRUE(Remember(s, words("on", 30)));
	EXPECT_FALSE(s.LastUseRawCmd);
	EXPECT_EQ(s.LastRawCmd, "p") << "the payload stays for the next raw command";
}

TEST(ActuateCommand, GroupNamesInOrderOfFirstOccurrence)
{
	DEVICE_LIST list;
	auto addCtrls = [&list](std::initializer_list<const char*> groups) {
		DEVICE* device = list.Add();
		for(const char* group : groups)
			device->AddCtrl().Cfg.Class = group;
	};
	EXPECT_TRUE(GroupNames(list).empty());
	addCtrls({"", "Lights", "Heating", "Lights"});
	addCtrls({});
	addCtrls({"lights", "", "Heating", "Pumps"});
	// Empty classes are left out, a name seen on an earlier device is not repeated, and case
	// counts, so "lights" stands beside "Lights". The device without controls adds nothing.
	EXPECT_EQ(GroupNames(list), (std::vector<std::string>{"Lights", "Heating", "lights", "Pumps"}));
}

} // namespace
