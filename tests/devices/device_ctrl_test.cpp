// Controls: the class table, display names, ids and their stored form.

#include "base/json_tree.h"
#include "devices/device_ctrl.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/recording_shell.h"

namespace {

TEST(DeviceCtrl, ClassSetsAgreeWithTheTable)
{
	for(int t = -1; t <= kCtrlClassCount; t++) {
		SCOPED_TRACE(t);
		DEVICE_CTRL c;
		c.Cfg.Type = t;
		bool known = t >= 0 && t < kCtrlClassCount;
		EXPECT_EQ(c.IsOutput(), known && CtrlClasses[t].Output);
		EXPECT_EQ(c.IsInput(), known && CtrlClasses[t].Input);
		EXPECT_EQ(c.IsBinary(), known && CtrlClasses[t].Binary);
		EXPECT_EQ(c.GetClassName(), known ? CtrlClasses[t].Name : "");
	}
	DEVICE_CTRL unknown, sw;
	EXPECT_TRUE(unknown.IsInput() && unknown.IsOutput() && !unknown.IsBinary());
	sw.Cfg.Type = 11;
	EXPECT_TRUE(sw.IsInput() && sw.IsBinary() && !sw.IsOutput());
	EXPECT_EQ(sw.GetClassName(), "switch");
}

TEST(DeviceCtrl, TypesFarOutsideTheTableReadNothingOfIt)
{
	// A stored record may hold any type; none may index the class table or shift a class
	// mask past its width.
	for(int t : {INT_MIN, -33, -1, kCtrlClassCount, 31, 32, 64, 1000, INT_MAX}) {
		SCOPED_TRACE(t);
		DEVICE_CTRL c;
		c.Cfg.Type = t;
		c.LearnedObjId = 3303;
		c.LearnedResId = 5700;
		EXPECT_FALSE(c.IsOutput() || c.IsInput() || c.IsBinary());
		EXPECT_EQ(c.GetClassName(), "");
		EXPECT_EQ(c.GetObjTypeId(), 3303);
		EXPECT_EQ(c.GetResTypeId(), 5700);
	}
}

TEST(DeviceCtrl, DisplayName)
{
	RECORDING_SHELL shell;
	struct ROW {
		const char* name;
		bool showNode;
		bool ipso;
		const char* shown;
	};
	const ROW rows[] = {
	    {"Lamp", true, false, "Lamp </3311/0/5850>"},   {"Lamp", false, false, "Lamp"},
	    {"", false, false, "</3311/0/5850>"},           {"", true, false, "</3311/0/5850>"},
	    {"Lamp", true, true, "Lamp </light/0/on off>"},
	};
	for(const ROW& r : rows) {
		DEVICE_CTRL c;
		c.Cfg.Name = r.name;
		c.Cfg.Node = "/3311/0/5850";
		shell.ShowCtrlNode = r.showNode;
		EXPECT_EQ(c.GetName(r.ipso), r.shown);
	}
}

TEST(DeviceCtrl, ValueIds)
{
	DEVICE_CTRL relay;
	relay.Cfg.Type = 4;
	EXPECT_EQ(relay.GetObjTypeId(), 3201);
	EXPECT_EQ(relay.GetResTypeId(), 5550);
	relay.Cfg.ObjTypeId = 3342;
	EXPECT_EQ(relay.GetObjTypeId(), 3342);

	DEVICE_CTRL unknown;
	unknown.LearnedObjId = 3303;
	unknown.LearnedResId = 5700;
	EXPECT_EQ(unknown.GetObjTypeId(), 3303);
	EXPECT_EQ(unknown.GetResTypeId(), 5700);
	unknown.Cfg.Type = 21; // outside the table: the learned ids as well
	EXPECT_EQ(unknown.GetObjTypeId(), 3303);

	unknown.LearnedName = "bulb";
	EXPECT_EQ(unknown.GetObjIdText(), "bulb");
	unknown.Cfg.ObjId = "65537";
	EXPECT_EQ(unknown.GetObjIdText(), "65537");
}

TEST(DeviceCtrl, PollCountdown)
{
	struct ROW {
		int period;
		int seconds;
		int countdown;
	};
	const ROW rows[] = {{-1, 30, 25}, {-1, 3, 1},      {-1, 6, 1},  {-1, 100, 65}, {-1, 65, 65},
	                    {-1, 64, 59}, {120, 200, 120}, {120, 7, 2}, {10, 10, 10}};
	for(const ROW& r : rows) {
		DEVICE_CTRL c;
		c.Cfg.UpdatePeriod = r.period;
		c.SetPollCountdown(r.seconds);
		EXPECT_EQ(c.StatusCountdown, r.countdown) << r.period << " " << r.seconds;
	}
}

std::vector<std::string> Keys(const Json& j)
{
	std::vector<std::string> keys;
	for(auto it = j.begin(); it != j.end(); ++it)
		keys.push_back(it.key());
	return keys;
}

TEST(DeviceCtrl, StoredForm)
{
	DEVICE_CTRL c;
	c.ID = 3;
	c.Cfg.Name = "Lamp";
	c.Cfg.Discription = "desk";
	c.Cfg.StoreData = true;
	c.LastRawCmd = "on";
	c.Value = 42; // runtime state is not stored
	Json j = StoreAsJson(c);
	EXPECT_EQ(Keys(j), (std::vector<std::string>{"ID", "Cfg", "LastCmdDuration", "LastCmdLevel", "LastUseRawCmd",
	                                             "LastRawCmdFmtType", "LastRawCmd", "Averages"}));
	EXPECT_EQ(Keys(j["Cfg"]),
	          (std::vector<std::string>{"Name", "Node", "Discription", "UpdatePeriod", "Type", "Units", "UpperLevel",
	                                    "LowerLevel", "Hysteresis", "ReportAlarm", "StoreData", "Inverse", "Class",
	                                    "ObjId", "ObjTypeId", "ResTypeId"}));
	EXPECT_EQ(j["Cfg"]["Discription"], "desk");
	EXPECT_EQ(j["LastRawCmdFmtType"], -1);
	EXPECT_EQ(Keys(j["Averages"]).front(), "Minute");

	DEVICE_CTRL back;
	ASSERT_TRUE(LoadFromJson(back, j));
	EXPECT_EQ(back.ID, 3);
	EXPECT_EQ(back.Cfg.Discription, "desk");
	EXPECT_TRUE(back.Cfg.StoreData);
	EXPECT_EQ(back.LastRawCmd, "on");
	EXPECT_EQ(back.Value, 0);
	EXPECT_EQ(back.Averages, c.Averages);

	// A control without "StoreData" loads with it off; "Type" 21 loads into no class.
	Json old = Json::parse(R"({"ID":1,"Cfg":{"Name":"x","Type":21}})");
	DEVICE_CTRL o;
	ASSERT_TRUE(LoadFromJson(o, old));
	EXPECT_FALSE(o.Cfg.StoreData);
	EXPECT_EQ(o.Cfg.Type, 21);
	EXPECT_FALSE(o.IsInput() || o.IsOutput() || o.IsBinary());
	EXPECT_EQ(o.Cfg.UpdatePeriod, -1);
	EXPECT_TRUE(o.Cfg.ReportAlarm);
}

TEST(DeviceCtrl, ControlsArrayTakesTheStoredLength)
{
	std::vector<DEVICE_CTRL> ctrls(3);
	ctrls[2].Cfg.Name = "third";
	Json j = Json::parse(R"({"Ctrls":[{"ID":1,"Cfg":{"Name":"a"}},{"ID":2}]})");
	JsonIO io = JsonIO::Reader(j);
	io("Ctrls", ctrls);
	ASSERT_FALSE(io.Failed());
	ASSERT_EQ(ctrls.size(), 2u);
	EXPECT_EQ(ctrls[0].Cfg.Name, "a");
	EXPECT_EQ(ctrls[1].ID, 2);
}

} // namespace
