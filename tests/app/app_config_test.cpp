/*
 * Checks how the application reads, writes and protects its configuration and layout files, using
 * files in the fixture's folder. A test puts a file there or gives its text to Open, then looks at
 * the values in memory, the files left in the folder and the event log. Opening again through the
 * same fixture plays a second run over what the first one left. The tests for damaged files call
 * Startup before they look for the failure in the log.
 */
#include <algorithm>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "tests/app/app_fixture.h"
#include "tests/app/core/full_cfg.h"
#include "tests/support/fifo_watch.h"

namespace {

// Brings hand-written JSON into the layout that DumpJson produces, with a closing newline. Text
// that does not parse fails the test but still yields a string.
std::string Canonical(const char* text)
{
	Json j;
	EXPECT_TRUE(ParseJson(text, j));
	return DumpJson(j) + "\n";
}

TEST(ConfigFile, FullFileRoundTripsByteForByteWithKeysInOrder)
{
	APP_FIXTURE f;
	const std::string original = Canonical(kFullCfg);
	APP& app = f.Open(original);
	EXPECT_FALSE(app.doc.cfg.ShowDevIp);
	EXPECT_EQ(app.doc.cfg.SystemTrayUse, 2);
	EXPECT_TRUE(app.doc.cfg.CheckUpdates);
	EXPECT_EQ(app.eventLog.Period, 2);
	EXPECT_EQ(app.doc.basicCode, "10 x = 1\n20 GOTO 10");
	EXPECT_EQ(app.maps->mapDocks.size(), 1u) << "one map view per layout";

	// Written whole, read again and written again: the same bytes.
	std::filesystem::remove(f.CfgPath());
	ASSERT_TRUE(app.SaveCfg());
	// This first save is the reference for the bytes of the second run's save. Against the
	// original it is compared only by section, so a value added on saving does not count as a
	// difference there.
	const std::string full = ReadWholeFile(f.CfgPath());
	APP& again = f.Open();
	// Removed first, so that the bytes compared next can only come from this save.
	std::filesystem::remove(f.CfgPath());
	ASSERT_TRUE(again.SaveCfg());
	EXPECT_EQ(ReadWholeFile(f.CfgPath()), full);
	// What the first file held survives, section by section.
	Json in, out;
	ASSERT_TRUE(ParseJson(original, in));
	ASSERT_TRUE(ParseJson(full, out));
	for(const char* key : {"Cfg", "AppUpdate", "MapLayouts", "Discovery", "Networks", "SaveLogPeriod", "SaveLogFolder",
	                       "ExportLogFolder", "ExportImportFolder", "ImageFolder", "BasicCode", "Sql"})
		EXPECT_EQ(out[key], in[key]) << key;
	EXPECT_EQ(out["Devices"][0]["Cfg"]["Name"], "Hall lamp");
	EXPECT_EQ(out["Rules"]["Rules"].size(), 1u);

	Json saved;
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	// The checks above look sections up by name and would miss a changed order, so the names are
	// also compared as a list.
	std::vector<std::string> keys;
	for(auto it = saved.begin(); it != saved.end(); ++it)
		keys.push_back(it.key());
	EXPECT_EQ(keys, (std::vector<std::string>{"Cfg", "AppUpdate", "Devices", "MapLayouts", "Discovery", "Networks",
	                                          "SaveLogPeriod", "SaveLogFolder", "ExportLogFolder", "ExportImportFolder",
	                                          "ImageFolder", "Rules", "BasicCode", "Sql"}));
}

TEST(ConfigFile, DamagedFilesKeepWhatWasReadAndACopyAside)
{
	struct CASE {
		const char* name;
		const char* text;
		// Where the file gives no usable value the defaults are expected: true here, 1 for the
		// tray and an empty program.
		bool showDevIp; // expected after reading
		int trayUse;
		const char* basicCode;
		bool damaged;
		const char* wrong; // the value the log names, once
	};
	// Text that breaks off is not used at all, even the ShowDevIp that comes before the break. A
	// wrong type costs only its own setting: in the last case ShowDevIp before it and BasicCode
	// after it are both kept.
	const CASE cases[] = {
	    {"only one setting", R"({"Cfg": {"SystemTrayUse": 0}})", true, 0, "", false, nullptr},
	    {"not JSON", "{\"Cfg\": {\"ShowDevIp\": false", true, 1, "", true, nullptr},
	    {"not an object", "[1, 2]", true, 1, "", true, nullptr},
	    {"wrong type in one section",
	     R"({"Cfg": {"ShowDevIp": false}, "AppUpdate": {"EnableAutoCheck": "yes"}, "BasicCode": "10 x = 1"})", false, 1,
	     "10 x = 1", true, "AppUpdate.EnableAutoCheck: expected true or false"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		APP_FIXTURE f;
		APP& app = f.Open(c.text);
		EXPECT_EQ(app.doc.cfg.ShowDevIp, c.showDevIp);
		EXPECT_EQ(app.doc.cfg.SystemTrayUse, c.trayUse);
		EXPECT_EQ(app.doc.basicCode, c.basicCode);
		const std::string bad = f.CfgPath() + ".bad";
		// A setting that is merely absent is not damage and leaves no copy.
		EXPECT_EQ(std::filesystem::exists(bad), c.damaged);
		if(!c.damaged)
			continue;
		EXPECT_EQ(ReadWholeFile(bad), c.text);
		// The next save replaces the file but not the copy, and the log tells the user.
		ASSERT_TRUE(app.SaveCfg());
		EXPECT_EQ(ReadWholeFile(bad), c.text);
		app.Startup();
		std::vector<std::string> lines = f.LogLines();
		ASSERT_GE(lines.size(), 2u);
		EXPECT_EQ(lines[1].rfind("Failure|Configuration file ", 0), 0u) << lines[1];
		EXPECT_NE(lines[1].find(".bad"), std::string::npos);
		if(c.wrong) {
			// Counted and not just searched for, since naming the same value twice would be wrong
			// too.
			EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
			                        [&](const std::string& line) { return line.find(c.wrong) != std::string::npos; }),
			          1);
		}
	}
}

TEST(ConfigFile, ASaveThatCannotBeWrittenLeavesTheOldFileWhole)
{
	APP_FIXTURE f;
	const std::string original = Canonical(kFullCfg);
	APP& app = f.Open(original);
	app.doc.basicCode = "changed";

	// A file-size limit makes every write past a few bytes fail, even for root.
	std::signal(SIGXFSZ, SIG_IGN);
	// With SIGXFSZ ignored, a write beyond the limit fails with an error that SaveCfg can report,
	// instead of ending the process.
	rlimit old;
	getrlimit(RLIMIT_FSIZE, &old);
	rlimit tiny = old;
	// Only the soft limit is lowered. The hard one stays, so the old value can be put back without
	// special rights.
	tiny.rlim_cur = 16;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
	// The result is kept and checked after the limit is lifted, so that only the save itself runs
	// under it.
	bool saved = app.SaveCfg();
	setrlimit(RLIMIT_FSIZE, &old);

	EXPECT_FALSE(saved);
	EXPECT_EQ(ReadWholeFile(f.CfgPath()), original);
	std::vector<std::string> lines = f.LogLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back().rfind("Failure|Configuration file ", 0), 0u) << lines.back();
	// Nothing but the file itself is left in the folder.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}), 1);
}

// A run killed in the middle of a save leaves a temporary file beside the configuration or
// the layout: the next start removes it, and nothing else.
TEST(ConfigFile, StartRemovesWhatKilledSavesLeftBehind)
{
	// All the files are written before Open, because the leftovers have to be there when the start
	// looks for them.
	APP_FIXTURE f;
	const std::string cfg = f.CfgPath();
	const std::string lay = f.dir.File(APP_FIXTURE::ExeTitle() + ".lay");
	WriteWholeFile(cfg, Canonical(kFullCfg));
	// Both leftovers hold JSON that breaks off, so they could not pass for the real files. The
	// copy ending in ".mine" also begins with the configuration's name, but lacks ".saving-" and
	// has to survive.
	WriteWholeFile(cfg + ".saving-Ab12Cd", "{\"Cfg\": {");
	WriteWholeFile(lay + ".saving-9zY8xW", "{");
	WriteWholeFile(cfg + ".mine", "the user's own copy");
	APP& app = f.Open();
	EXPECT_FALSE(app.doc.cfg.ShowDevIp) << "the configuration itself was read";
	EXPECT_FALSE(std::filesystem::exists(cfg + ".saving-Ab12Cd"));
	EXPECT_FALSE(std::filesystem::exists(lay + ".saving-9zY8xW"));
	EXPECT_TRUE(std::filesystem::exists(cfg + ".mine"));
}

// A layout file that does not read whole is kept aside and named in the log before the
// next save replaces it; one that is a FIFO is not waited on.
TEST(ConfigFile, LayoutFileThatDoesNotReadIsKeptAsideAndLogged)
{
	struct CASE {
		const char* name;
		const char* text; // nullptr: a FIFO
		// The widths expected after reading: the wrong LogColWidths does not cost the valid entry
		// next to it.
		const char* statusColumns;
	};
	const CASE cases[] = {
	    {"not JSON", "{\"AppWin\": ", ""},
	    {"a wrong value", R"({"LogColWidths": 5, "DeviceStatusColWidths": "10 20 30"})", "10 20 30"},
	    {"a FIFO", nullptr, ""},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		APP_FIXTURE f;
		const std::string lay = f.dir.File(APP_FIXTURE::ExeTitle() + ".lay");
		// The watch gets the layout's path only in the FIFO case; otherwise it is given another
		// name, so that it stays clear of the file written below.
		FIFO_WATCH fifo(c.text ? f.dir.File("unused") : lay);
		if(c.text)
			WriteWholeFile(lay, c.text);
		APP* app = nullptr;
		// Opening a FIFO for reading can block until a writer comes, so Open runs under the watch.
		// The check also stops the test before app is used while still null.
		ASSERT_TRUE(fifo.EndsByItself([&] { app = &f.Open(); }));
		EXPECT_EQ(app->layout[kDeviceStatusColWidths], c.statusColumns);
		if(c.text) {
			EXPECT_EQ(ReadWholeFile(lay + ".bad"), c.text);
		}
		else {
			EXPECT_FALSE(std::filesystem::exists(lay + ".bad")) << "nothing to keep";
		}
		app->Startup();
		const std::vector<std::string> lines = f.LogLines();
		// Found by how it begins, so its place among the other start-up lines does not matter.
		const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
			return line.rfind("Failure|Window layout file " + lay, 0) == 0;
		});
		ASSERT_NE(found, lines.end()) << ::testing::PrintToString(lines);
		if(c.text) {
			EXPECT_NE(found->find(lay + ".bad"), std::string::npos) << *found;
		}

		// In the FIFO case as well, the save has to leave an ordinary file at this path that reads
		// as JSON.
		ASSERT_TRUE(app->SaveLayout());
		Json saved;
		EXPECT_TRUE(ParseJson(ReadWholeFile(lay), saved)) << "a readable file in its place";
		if(c.text) {
			EXPECT_EQ(ReadWholeFile(lay + ".bad"), c.text);
		}
	}
}

TEST(ConfigFile, LayoutFileRestoresColumnsAndIsWrittenAtExitOnlyWhenChanged)
{
	APP_FIXTURE f;
	{
		APP& app = f.Open({}, true);
		app.layout[kLogColWidths] = "150 90 70 300";
		ASSERT_TRUE(app.SaveLayout());
	}
	// Plays the second run, which can know the widths only from the file saved above.
	APP& app = f.Open();
	EXPECT_EQ(app.layout[kLogColWidths], "150 90 70 300");
	const std::string lay = f.dir.File(APP_FIXTURE::ExeTitle() + ".lay");
	// With the file gone, its presence afterwards proves a write. The same is done before the
	// second exit, where it has to stay absent.
	std::filesystem::remove(lay);
	app.SaveLayoutOnExit();
	ASSERT_TRUE(std::filesystem::exists(lay)) << "the first exit stores the window and docks";
	std::filesystem::remove(lay);
	app.SaveLayoutOnExit();
	EXPECT_FALSE(std::filesystem::exists(lay)) << "nothing changed, nothing written";
}

} // namespace
