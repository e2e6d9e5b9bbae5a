#include "automation/rules.h"

#include <gtest/gtest.h>

#include "base/json_tree.h"
#include "tests/automation/fake_devices.h"
#include "tests/support/fake_clock.h"

namespace {

// A rules export file with one rule: device 3's control 2 above 25, hysteresis 1, switches
// device 3's control 4 on and off with it.
const char* kExample =
    R"({"Rules": [{"Condition": {"Type": 0, "Dev": {"Id": {"Device": {"ID": 3}, "Control": {"ID": 2}}}, )"
    R"("StartTime": 0, "Duration": 0, "Days": 0, "Level": 25, "Hysteresis": 1, "Condition": 4, "More": 0}, )"
    R"("Action": {"Type": 0, "Dev": {"Id": {"Device": {"ID": 3}, "Control": {"ID": 4}}}, "Group": "", )"
    R"("Duration": 0, "Action": 1, "Follow": 1, "Level": 0, "With": false}}]})";

// Every key of a document in the order met.
std::string KeyOrder(const Json& j)
{
	std::string keys;
	if(j.is_object())
		for(auto it = j.begin(); it != j.end(); ++it)
			keys += it.key() + "(" + KeyOrder(it.value()) + ")";
	else if(j.is_array())
		for(const Json& e : j)
			keys += "[" + KeyOrder(e) + "]";
	return keys;
}

struct RulesJson : ::testing::Test {
	FAKE_CLOCK clock;
	FAKE_DEVICES devices{&clock};
	RULES rules{clock, devices};

	Json Store() { return StoreAsJson(rules); }
	bool Load(const char* text)
	{
		Json in;
		return ParseJson(text, in) && LoadFromJson(rules, in);
	}
};

TEST_F(RulesJson, ExampleReadsWritesAndReadsBackInKeyOrder)
{
	ASSERT_TRUE(Load(kExample));
	ASSERT_EQ(rules.GetCount(), 1);
	RULE r = rules.Get(0);
	EXPECT_EQ(r.Condition.Dev.DeviceId, 3);
	EXPECT_EQ(r.Condition.Dev.CtrlId, 2);
	EXPECT_EQ(r.Condition.Condition, RULE_GREATER);
	EXPECT_EQ(r.Condition.Level, 25);
	EXPECT_EQ(r.Condition.Hysteresis, 1);
	EXPECT_EQ(r.Action.Dev.CtrlId, 4);
	EXPECT_EQ(r.Action.Action, RULE_ON);
	EXPECT_TRUE(r.Action.Follow);

	Json expected;
	ASSERT_TRUE(ParseJson(kExample, expected));
	Json written = Store();
	EXPECT_EQ(written, expected);                          // same values (25 may read 25.0)
	EXPECT_EQ(KeyOrder(written), KeyOrder(expected));      // same keys in the same order
	EXPECT_EQ(written["Rules"][0]["Action"]["Follow"], 1); // a number, not a boolean

	RULES again(clock, devices);
	ASSERT_TRUE(LoadFromJson(again, written));
	EXPECT_EQ(DumpJson(StoreAsJson(again), -1), DumpJson(written, -1));
}

TEST_F(RulesJson, EmptyContainerAndDeviceLevelReference)
{
	EXPECT_EQ(DumpJson(Store(), -1), R"({"Rules":[]})");
	RULE r;
	r.Action.Dev.DeviceId = 7; // the device itself: control ID 0
	rules.Append(r);
	Json out = Store();
	EXPECT_EQ(DumpJson(out["Rules"][0]["Action"]["Dev"], -1), R"({"Id":{"Device":{"ID":7},"Control":{"ID":0}}})");
	ASSERT_TRUE(Load(R"({"Rules": []})"));
	EXPECT_EQ(rules.GetCount(), 0);
}

// Reading goes over the rules in place: a shorter array drops the rest, a longer one adds
// rules with the defaults, and runtime state is neither written nor read.
TEST_F(RulesJson, ReadingOverExistingRules)
{
	RULE running;
	running.Action.Applied = true;
	running.Action.Held = true;
	running.Action.EndTime = 1234;
	running.Condition.Latched = true;
	running.Condition.Level = 9;
	rules.Append(running);
	rules.Append(running);
	rules.Append(running);

	Json written = Store();
	std::string text = DumpJson(written, -1);
	for(const char* key : {"Applied", "Held", "Following", "EndTime", "Latched"})
		EXPECT_EQ(text.find(key), std::string::npos) << key;

	ASSERT_TRUE(Load(R"({"Rules": [{"Condition": {"More": 2}}]})"));
	ASSERT_EQ(rules.GetCount(), 1);
	RULE kept = rules.Get(0);
	EXPECT_EQ(kept.Condition.More, 2);
	EXPECT_EQ(kept.Condition.Level, 9); // missing key: as it was
	EXPECT_TRUE(kept.Action.Applied);
	EXPECT_EQ(kept.Action.EndTime, 1234);
	EXPECT_TRUE(kept.Condition.Latched);

	ASSERT_TRUE(Load(R"({"Rules": [{}, {"Action": {"Action": 2}}]})"));
	ASSERT_EQ(rules.GetCount(), 2);
	RULE added = rules.Get(1);
	EXPECT_TRUE(added.Action.Follow); // default of a new slot
	EXPECT_EQ(added.Action.Dev.DeviceId, 0);
	EXPECT_EQ(added.Action.Dev.DevicePos, DEV_CTRL_ID{}.DevicePos);
	EXPECT_EQ(added.Action.Action, RULE_OFF);
	EXPECT_FALSE(added.Action.Applied);
}

TEST_F(RulesJson, FollowAsNumberOrBoolean)
{
	struct CASE {
		const char* value;
		bool follow;
	} cases[] = {{"1", true}, {"0", false}, {"true", true}, {"false", false}, {"1.0", true}};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.value);
		std::string text = std::string(R"({"Rules": [{"Action": {"Follow": )") + c.value + "}}]}";
		ASSERT_TRUE(Load(text.c_str()));
		EXPECT_EQ(rules.Get(0).Action.Follow, c.follow);
		EXPECT_EQ(Store()["Rules"][0]["Action"]["Follow"], c.follow ? 1 : 0);
	}
}

// A bad file leaves the rules as they were and says why.
TEST_F(RulesJson, ImportReplacesOnlyAfterAWholeRead)
{
	ASSERT_TRUE(Load(kExample));
	struct CASE {
		const char* name;
		const char* text;
	} bad[] = {
	    {"not JSON", "{\"Rules\": ["},
	    {"no rules array", R"({"Layouts": []})"},
	    {"wrong type in the second rule", R"({"Rules": [{}, {"Condition": {"Level": "high"}}]})"},
	    {"array of numbers", R"({"Rules": [1, 2]})"},
	};
	for(const CASE& c : bad) {
		SCOPED_TRACE(c.name);
		std::string error;
		EXPECT_FALSE(rules.Import(c.text, error));
		EXPECT_FALSE(error.empty());
		ASSERT_EQ(rules.GetCount(), 1);
		EXPECT_EQ(rules.Get(0).Condition.Dev.DeviceId, 3);
	}
	// The configuration's reader reads every rule: a wrong value is named and left as it
	// was, so that one wrong value does not cost the rules around it.
	EXPECT_FALSE(Load(R"({"Rules": [{}, {"Action": {"Group": 5, "Duration": 9}}]})"));
	ASSERT_EQ(rules.GetCount(), 2);
	EXPECT_EQ(rules.Get(1).Action.Group, "");
	EXPECT_EQ(rules.Get(1).Action.Duration, 9);
	ASSERT_TRUE(Load(kExample));

	std::string error;
	ASSERT_TRUE(rules.Import(R"({"Rules": [{}, {}]})", error)) << error;
	EXPECT_EQ(rules.GetCount(), 2);
}

} // namespace
