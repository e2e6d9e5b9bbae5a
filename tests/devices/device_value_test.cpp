// Value interpretation and command payloads.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "devices/command_payload.h"
#include "devices/device.h"
#include "tests/devices/device_fixture.h"

namespace {

// Marks a level that is not set. NaN is unequal even to itself, so it cannot be found with ==.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

COAP_MSG Answer(const std::string& payload, int format = 0, std::uint32_t code = 205)
{
	COAP_MSG m;
	m.Init(kCoapAck, code, 1, nullptr, format);
	m.Payload = payload;
	return m;
}

// The device is never started here: answers are handed straight to its value code, so no socket or
// server takes part.
struct Values : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	DEVICE dev{clock};
	void SetUp() override { dev.Cfg.IpAdr = "127.0.0.1"; }
	DEVICE_CTRL& Ctrl(int type, double upper = kNull, double lower = kNull, double hysteresis = 0, bool inverse = false)
	{
		// Leaves the new control at index 0, where Feed and the checks look. References from an
		// earlier call are no longer valid after this.
		dev.Ctrls.clear();
		DEVICE_CTRL& c = dev.AddCtrl();
		c.Cfg.Node = "/v";
		c.Cfg.Type = type;
		c.Cfg.UpperLevel = upper;
		c.Cfg.LowerLevel = lower;
		c.Cfg.Hysteresis = hysteresis;
		c.Cfg.Inverse = inverse;
		return c;
	}
	// Passes the payload through the search for the value in control 0 and returns the state that
	// results.
	int Feed(const std::string& payload, int format = 0)
	{
		dev.ParseValue(Answer(payload, format), 0);
		return dev.Ctrls[0].State;
	}
};

TEST_F(Values, StatesByClassLevelsAndWords)
{
	struct RUN {
		const char* name;
		int type;
		double upper, lower, hysteresis;
		bool inverse;
		// Steps of a run share one control, so earlier values count. With upper 30 and hysteresis
		// 2, 30 switches on, 28.5 stays on because it is above 28, 27.9 switches off, and 29 stays
		// off because it is below 30. In "band" the upper level 10 lies under the lower level 20,
		// which makes the range between them active: 15 is on, 25 is off.
		std::vector<std::pair<const char*, int>> steps; // value, expected state
	} runs[] = {
	    {"hysteresis", 16, 30, kNull, 2, false, {{"29.9", 0}, {"30", 1}, {"28.5", 1}, {"27.9", 0}, {"29", 0}}},
	    {"band", 12, 10, 20, 0, false, {{"15", 1}, {"25", 0}}},
	    {"only lower", 12, kNull, 5, 0, false, {{"4", 1}, {"6", 0}}},
	    {"negative", 16, kNull, -2, 0, false, {{"-4", 1}, {"4", 0}}},
	    {"relay words",
	     4,
	     kNull,
	     kNull,
	     0,
	     false,
	     {{"closed", 1}, {"open circuit", 0}, {"ON", 1}, {"S/C", 1}, {"OC", 0}}},
	    {"relay inverse", 4, kNull, kNull, 0, true, {{"on", 0}, {"off", 1}}},
	    {"light", 9, kNull, kNull, 0, false, {{"true", 1}, {"dim", 0}, {"YES", 1}, {"false", 0}}},
	    {"unknown number", 0, 3, kNull, 0, false, {{"5", 1}, {"2", 0}}},
	    {"output no word", 3, kNull, kNull, 0, false, {{"maybe", 0}}},
	};
	for(const auto& r : runs) {
		SCOPED_TRACE(r.name);
		Ctrl(r.type, r.upper, r.lower, r.hysteresis, r.inverse);
		for(const auto& [value, state] : r.steps) {
			SCOPED_TRACE(value);
			// Hands over the value text as already found, so this test covers the judging of a
			// value and the next one the finding.
			dev.SetCtrlValue(Answer(value), value, 0, std::nullopt);
			EXPECT_EQ(dev.Ctrls[0].State, state);
			EXPECT_EQ(dev.Ctrls[0].ValueText, value);
		}
	}
}

TEST_F(Values, WhereTheValueIsFound)
{
	struct CASE {
		const char* name;
		int type;
		const char* payload;
		int format;
		const char* text;
		// 1 when the value sat inside a JSON array, as in [{"5850":1}], otherwise 0.
		// CommandPayload uses it to build commands of the same shape.
		int learnedIndex;
	} cases[] = {
	    {"link-format", 16, "v=21.5", 40, "21.5", 0},
	    {"json keyword keeps its sign", 16, "{\"value\": -4}", 50, "-4", 0},
	    {"gateway array", 9, "{\"3311\":[{\"5850\":1}]}", 50, "1", 1},
	    {"plain text", 16, "  22.25 C", 0, "22.25", 0},
	    {"senml name learned", 0, "[{\"n\":\"temp\",\"v\":20}]", 110, "20", 1},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Ctrl(c.type);
		Feed(c.payload, c.format);
		EXPECT_EQ(dev.Ctrls[0].ValueText, c.text);
		EXPECT_EQ(dev.Ctrls[0].LearnedIndex, c.learnedIndex);
		EXPECT_EQ(dev.Ctrls[0].RxFormat, c.format);
	}
}

TEST_F(Values, LoggingStatisticsAndStaleAnswers)
{
	// Active from 30 upwards. 31 is the first value and is reported, 32 and 31 change nothing in
	// the state and log nothing, 20 makes it inactive and logs an event. Four values thus give two
	// lines and two updates.
	DEVICE_CTRL& c = Ctrl(16, 30);
	c.Cfg.Name = "T";
	Feed("31");
	Feed("32");
	Feed("31");
	Feed("20");
	ASSERT_EQ(shell.Lines.size(), 3u); // created, first value, state change
	EXPECT_EQ(shell.Lines[1].Type, "Report");
	EXPECT_EQ(shell.Lines[1].Message, "Device \"[127.0.0.1]\" control \"T </v>\" event \"31\" is Active");
	EXPECT_EQ(shell.Lines[2].Type, "Event");
	EXPECT_EQ(shell.Lines[2].Message, "Device \"[127.0.0.1]\" control \"T </v>\" event \"20\" it is now Inactive");
	EXPECT_EQ(shell.Updates, (std::vector<int>{1, 1}));
	EXPECT_DOUBLE_EQ(c.Value, 20);

	std::int64_t before = c.LastUpdate;
	// Time moves on so that a wrongly refreshed LastUpdate would differ from the saved one.
	clock.Advance(10);
	Feed("{}", 50); // no value at all: nothing changes
	EXPECT_EQ(c.ValueText, "20");
	EXPECT_EQ(c.LastUpdate, before);
	// The answer carries the success code 205; it is the text alone that marks it as a bad
	// response and keeps the old value.
	dev.SetCtrlValue(Answer("Not Found"), "Not Found", 0, std::nullopt);
	EXPECT_EQ(c.ValueText, "20");
	EXPECT_TRUE(shell.Has("Device \"[127.0.0.1]\" control \"T </v>\" bad response \"Not Found\""));
}

TEST_F(Values, MaxAgeSetsTheNextQuery)
{
	DEVICE_CTRL& c = Ctrl(16);
	c.Cfg.UpdatePeriod = 120;
	// The next query comes five seconds before the value expires, at least 1 and at most
	// UpdatePeriod: 60 gives 55, 3 would give -2 and becomes 1, 500 would give 495 and is held at
	// 120.
	for(auto [maxAge, countdown] : {std::pair{60, 55}, {3, 1}, {500, 120}}) {
		COAP_MSG m = Answer(std::to_string(maxAge + 1000));
		m.SetMaxAge(static_cast<std::uint32_t>(maxAge));
		dev.ParseValue(m, 0);
		EXPECT_EQ(c.StatusCountdown, countdown) << maxAge;
	}
}

TEST(CommandPayload, ByFormatClassAndLearnedShape)
{
	struct CASE {
		const char* name;
		const char* value;
		int format;
		int type;
		// Names the value or picks the instance. For an instance the leading digits count: "2a"
		// addresses instance "2".
		const char* objId;
		// The shape learned from earlier answers. For type 9, index 1 wraps the resources in an
		// array, level 4 adds "instances" and "resources", and level 5 also wraps the number in
		// {"value":...}. With 0 and 0 the plain form is used.
		int learnedLevel, learnedIndex;
		// Numbers stand unquoted and other words quoted: -4 is a number, while "1e" lacks its
		// exponent digits and stays a string. Quotes in JSON and <, & and > in XML are escaped.
		const char* expected;
	} cases[] = {
	    {"json light", "on", 50, 9, "", 0, 0, R"({"3311":{"5850":"on"}})"},
	    {"json light array", "1", 50, 9, "", 2, 1, R"({"3311":[{"5850":1}]})"},
	    {"json instances", "1", 50, 9, "0", 4, 0, R"({"3311":{"instances":{"0":{"resources":{"5850":1}}}}})"},
	    {"json instance value", "-4", 110, 9, "2a", 5, 0,
	     R"({"3311":{"instances":{"2":{"resources":{"5850":{"value":-4}}}}}})"},
	    {"json named", "x\"y", 50, 0, "a\"b", 0, 0, R"({"n":"a\"b","v":"x\"y"})"},
	    {"json unknown listed", "7", 50, 0, "", 1, 1, R"([{"v":7}])"},
	    {"senml number", "21.5", 110, 0, "temp", 0, 0, R"([{"n":"temp","v":21.5}])"},
	    {"senml bool", "true", 111, 0, "", 0, 0, R"([{"vb":true}])"},
	    {"senml string", "on", 110, 0, "", 0, 0, R"([{"vs":"on"}])"},
	    {"link number", "1", 40, 4, "", 0, 0, "v=1"},
	    {"link word", "on", 40, 4, "", 0, 0, "v=\"on\""},
	    {"text", "on", 0, 4, "", 0, 0, "on"},
	    {"octets", "on", 42, 4, "", 0, 0, "on"},
	    {"sensml xml", "on", 311, 0, "", 0, 0,
	     R"(<sensml xmlns="urn:ietf:params:xml:ns:senml"><senml vs="on"></senml></sensml>)"},
	    {"xml light", "on", 311, 9, "", 0, 0,
	     R"(<object id="3311"><resources id="5850" value="on"></resources></object>)"},
	    {"xml named", "<&>", 41, 0, "n", 0, 0, R"(<senml n="n" vs="&lt;&amp;&gt;"></senml>)"},
	    {"a number-like word is quoted", "1e", 50, 0, "", 0, 0, R"({"v":"1e"})"},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// New for each case, so nothing learned in one case leaks into the next.
		DEVICE_CTRL ctrl;
		ctrl.Cfg.Type = c.type;
		ctrl.Cfg.ObjId = c.objId;
		ctrl.LearnedLevel = c.learnedLevel;
		ctrl.LearnedIndex = c.learnedIndex;
		EXPECT_EQ(CommandPayload(c.value, c.format, ctrl), c.expected);
	}
}

TEST_F(Values, CommandInTheLearnedShapeReadsBack)
{
	// A round trip: a shape is learned from one answer, a command is built in that shape, and the
	// command's payload is then read as if the device had sent it.
	struct CASE {
		const char* name;
		int type;
		const char* learnFrom;
		int format;
		const char* value;
	} cases[] = {
	    {"gateway array", 9, R"({"3311":[{"5850":0}]})", 50, "1"},
	    {"plain ids", 10, R"({"3311":{"5851":10}})", 50, "200"},
	    {"senml name", 0, R"([{"n":"temp","v":20}])", 110, "25"},
	    {"negative", 16, R"({"value":3})", 50, "-7"},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Ctrl(c.type);
		Feed(c.learnFrom, c.format);
		std::string payload = CommandPayload(c.value, c.format, dev.Ctrls[0]);
		// A copy, because the next call of Ctrl clears the controls and would leave a reference
		// dangling.
		DEVICE_CTRL learned = dev.Ctrls[0];
		Ctrl(c.type);
		// Just the name is carried over; the place of the value must be found again in the payload
		// itself.
		dev.Ctrls[0].LearnedName = learned.LearnedName;
		Feed(payload, c.format);
		EXPECT_EQ(dev.Ctrls[0].ValueText, c.value) << payload;
	}
}

} // namespace
