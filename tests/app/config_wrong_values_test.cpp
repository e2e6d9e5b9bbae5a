// A configuration file with a value of the wrong type: that value keeps its default, every
// other key of every section is read, and the next save writes all of it back; the file is
// kept aside and the value is named once among the lines the start is to log. The document
// alone, without a window.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "tests/app/core/doc_fixture.h"

namespace {

// Every section with content, arrays of two records where a section has one.
const char* kCfg = R"({
    "Cfg": {"ShowDevIp": false, "ShowDevCtrlNode": false, "SystemTrayUse": 2, "SysTraySingleClick": false, "CheckUpdates": true},
    "AppUpdate": {"EnableAutoCheck": false, "LastUpdateCheck": 1796083200},
    "Devices": [
        {"ID": 3, "Cfg": {"Name": "Hall lamp", "IpAdr": "127.0.0.1", "UseIpso": false, "PollingPeriod": 60}, "Ctrls": []},
        {"ID": 4, "Cfg": {"Name": "Porch", "IpAdr": "127.0.0.2", "UseIpso": false, "PollingPeriod": 30},
         "Ctrls": [{"ID": 1, "Cfg": {"Name": "Lamp", "Node": "/lamp", "Type": 1, "UpperLevel": 10}},
                   {"ID": 2, "Cfg": {"Name": "Fan", "Node": "/fan", "Type": 1, "UpperLevel": 20}}]},
        {"ID": 5, "Cfg": {"Name": "Yard", "IpAdr": "127.0.0.3", "UseIpso": false, "PollingPeriod": 90}, "Ctrls": []}],
    "MapLayouts": {"Maps": [{"Cfg": {"Name": "Ground floor", "Layout": "", "Resize": false, "KeepRatio": true,
                                     "FlashActiveCtrl": false}, "DevImgs": [{"X": 10, "Y": 20, "ImageType": 4}]},
                            {"Cfg": {"Name": "Cellar", "Layout": "", "Resize": true, "KeepRatio": false,
                                     "FlashActiveCtrl": true}, "DevImgs": []}]},
    "Discovery": {"Cfg": {"AutoAddDevices": true, "UseAllNetInterfaces": false, "PollSecs": 60}, "Discovers": []},
    "Networks": {"DisabledNetworks": [{"Name": "docker0", "Description": "bridge", "IfaceNum": 4},
                                      {"Name": "virbr0", "Description": "bridge", "IfaceNum": 5}]},
    "SaveLogPeriod": 2,
    "SaveLogFolder": "/home/u/logs",
    "ExportLogFolder": "/home/u/export",
    "ExportImportFolder": "/home/u/rules",
    "ImageFolder": "/home/u/plans",
    "Rules": {"Rules": [{"Condition": {"Level": 5}, "Action": {"Group": "Hall"}},
                        {"Condition": {"Level": 7}, "Action": {"Group": "Yard"}}]},
    "BasicCode": "10 x = 1\n20 GOTO 10",
    "Sql": {"Cfg": {"Type": 0, "DataBase": "events", "Host": "", "User": "", "Pwd": ""}}
})";

Json Parsed(const std::string& text)
{
	Json j;
	EXPECT_TRUE(ParseJson(text, j));
	return j;
}

struct READ_AND_SAVED {
	Json saved;                      // the file the document writes after reading
	std::vector<std::string> report; // the lines the start is to log
	int devices = 0;
	std::string badCopy; // the copy kept aside, before and after the save
	std::string badCopyAfterSave;
};

READ_AND_SAVED ReadAndSave(const std::string& text)
{
	READ_AND_SAVED r;
	DOC_FIXTURE f; // the process-wide sections start from their defaults
	r.report = f.Load(text).report;
	r.devices = DeviceList.GetCount();
	const std::string bad = f.CfgPath() + ".bad";
	if(std::filesystem::exists(bad))
		r.badCopy = ReadWholeFile(bad);
	EXPECT_TRUE(f.Save());
	if(std::filesystem::exists(bad))
		r.badCopyAfterSave = ReadWholeFile(bad);
	r.saved = Parsed(ReadWholeFile(f.CfgPath()));
	// The statistics the controls start with follow the clock of the run: not compared.
	for(Json& device : r.saved["Devices"])
		for(Json& ctrl : device["Ctrls"])
			ctrl.erase("Averages");
	return r;
}

TEST(ConfigWrongValues, EachSectionReadsPastAWrongValueAndASaveKeepsTheRest)
{
	struct CASE {
		const char* name;
		const char* pointer; // where the wrong value goes
		Json wrong;
		Json read;          // what the file holds there after the save: the default
		const char* logged; // the value's name in the log
	};
	const CASE cases[] = {
	    {"the very first key", "/Cfg/ShowDevIp", "no", true, "Cfg.ShowDevIp"},
	    {"a whole section", "/Cfg", "none", Json::parse(R"({"ShowDevIp": true, "ShowDevCtrlNode": true,
	        "SystemTrayUse": 1, "SysTraySingleClick": true, "CheckUpdates": false})"),
	     "Cfg"},
	    {"update checker", "/AppUpdate/EnableAutoCheck", "yes", true, "AppUpdate.EnableAutoCheck"},
	    {"a device in the middle", "/Devices/1/Cfg/PollingPeriod", "often", 120, "Devices.1.Cfg.PollingPeriod"},
	    {"a control of a device", "/Devices/1/Ctrls/0/Cfg/Type", Json::array(), 0, "Devices.1.Ctrls.0.Cfg.Type"},
	    {"a layout", "/MapLayouts/Maps/0/Cfg/Resize", "yes", true, "MapLayouts.Maps.0.Cfg.Resize"},
	    {"an image of a layout", "/MapLayouts/Maps/0/DevImgs/0/X", "left", 0, "MapLayouts.Maps.0.DevImgs.0.X"},
	    {"discovery", "/Discovery/Cfg/AutoAddDevices", "yes", false, "Discovery.Cfg.AutoAddDevices"},
	    {"a network", "/Networks/DisabledNetworks/0/IfaceNum", "four", 0, "Networks.DisabledNetworks.0.IfaceNum"},
	    {"log period", "/SaveLogPeriod", "daily", 0, "SaveLogPeriod"},
	    {"log folder", "/SaveLogFolder", 7, "", "SaveLogFolder"},
	    {"export folder", "/ExportLogFolder", true, "", "ExportLogFolder"},
	    {"import folder", "/ExportImportFolder", Json::object(), "", "ExportImportFolder"},
	    {"image folder", "/ImageFolder", Json::array(), "", "ImageFolder"},
	    {"a rule", "/Rules/Rules/0/Condition/Level", "high", 0.0, "Rules.Rules.0.Condition.Level"},
	    {"BASIC code", "/BasicCode", 10, "", "BasicCode"},
	    {"SQL log", "/Sql/Cfg/DataBase", 5, "", "Sql.Cfg.DataBase"},
	};
	const READ_AND_SAVED good = ReadAndSave(kCfg);
	ASSERT_TRUE(good.report.empty()) << good.report.front();
	ASSERT_EQ(good.devices, 3);
	const Json& reference = good.saved;
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		Json bad = Parsed(kCfg);
		const Json::json_pointer at(c.pointer);
		bad[at] = c.wrong;
		const std::string text = DumpJson(bad);
		READ_AND_SAVED r = ReadAndSave(text);
		Json& saved = r.saved;
		EXPECT_EQ(r.devices, 3);
		EXPECT_EQ(r.badCopy, text) << "the file as it was is kept aside";
		EXPECT_EQ(r.badCopyAfterSave, text);
		const std::vector<std::string>& report = r.report;

		EXPECT_EQ(saved[at], c.read) << "the wrong value's member keeps its default";
		// Everything else is as the file without the wrong value writes it.
		saved[at] = reference[at];
		EXPECT_EQ(DumpJson(saved), DumpJson(reference));

		ASSERT_EQ(report.size(), 2u) << ::testing::PrintToString(report);
		EXPECT_NE(report[0].find(".bad"), std::string::npos) << report[0];
		const auto naming = std::count_if(report.begin(), report.end(), [&](const std::string& line) {
			return line.find(": " + std::string(c.logged) + ": expected") != std::string::npos;
		});
		EXPECT_EQ(naming, 1) << ::testing::PrintToString(report);
	}
}

} // namespace
