// The application run with "test=": shipped scripts drive the real executable headless.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

// Starts the application in `folder` (its current folder) with `script`.
pid_t StartRun(const TEMP_DIR& home, const std::string& folder, const std::string& script)
{
	fs::create_directories(folder + "/Test");
	pid_t pid = fork();
	if(pid == 0) {
		if(chdir(folder.c_str()) != 0)
			_exit(126);
		setenv("HOME", home.Path().c_str(), 1);
		setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
		setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", home.File("run").c_str(), 1);
		setenv("QT_QPA_PLATFORM", "offscreen", 1);
		setenv("FERROWICK_PROMPTS", "auto", 1);
		int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
		dup2(err, 2);
		const std::string arg = "test=" + script;
		execl(FERROWICK_EXE, FERROWICK_EXE, arg.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	return pid;
}

// The exit code of `pid`; -1 when it did not end within 20 s (then it is killed).
int WaitEnd(pid_t pid)
{
	int code = -1;
	bool ended = WaitUntil(
	    [&] {
		    int status;
		    if(waitpid(pid, &status, WNOHANG) != pid)
			    return false;
		    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		    return true;
	    },
	    std::chrono::seconds(20), {}, std::chrono::milliseconds(20));
	if(!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	return code;
}

std::string Read(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

std::string Script(const char* name)
{
	return std::string(FERROWICK_SCRIPTS) + "/" + name;
}

TEST(TestRun, MainWindowTextsAreSeenAndTheRunEndsWithItsExitCode)
{
	TEMP_DIR home;
	fs::create_directories(home.File("run"));
	fs::permissions(home.File("run"), fs::perms::owner_all);
	// Two runs in two folders at once: each holds the lock of its own configuration folder.
	pid_t a = StartRun(home, home.File("a"), Script("main_window_texts.txt"));
	pid_t b = StartRun(home, home.File("b"), Script("main_window_texts.txt"));
	EXPECT_EQ(WaitEnd(a), 0) << Read(home.File("a/TestLog"));
	EXPECT_EQ(WaitEnd(b), 0) << Read(home.File("b/TestLog"));
	const std::string log = Read(home.File("a/TestLog"));
	EXPECT_NE(log.find("#\t\t\tIn window 'main' label list \"Devices\" on line 6\n"), std::string::npos) << log;
	EXPECT_NE(log.find("Wi\t\tmain\tseen\nEXIT\t\t0\n"), std::string::npos) << log;
	EXPECT_FALSE(fs::exists(home.File("a/TestScript.txt")));
}

TEST(TestRun, SettingsDialogsOpenFromTheMenusAndAChangedPeriodIsSaved)
{
	TEMP_DIR home;
	fs::create_directories(home.File("run"));
	fs::permissions(home.File("run"), fs::perms::owner_all);
	// Daily to start with; BASIC code keeps the first-start assisted setup away.
	fs::create_directories(home.File("s/Test"));
	std::ofstream(home.File("s/Test/ferrowick.cfg")) << R"({"SaveLogPeriod": 0, "BasicCode": "10: x = 1"})";
	EXPECT_EQ(WaitEnd(StartRun(home, home.File("s"), Script("settings_dialogs.txt"))), 0)
	    << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen : {"#\t\t\tIn window 'log' label list \"Time to Save Log\"",
	                        "#\t\t\tIn window 'net' label list \"Network Interface\"",
	                        "#\t\t\tIn window 'discovery' label list \"Polling seconds:\"",
	                        "#\t\t\tIn window 'devices' label list \"Device Name\"", "P\t\tESC\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	// Two steps down from "Daily", then Enter: "Monthly".
	const std::string cfg = Read(home.File("s/Test/ferrowick.cfg"));
	EXPECT_NE(cfg.find("\"SaveLogPeriod\": 2"), std::string::npos) << cfg;
}

TEST(TestRun, AppAndSqlSettingsAndAboutOpenFromTheMenusAndAChangedOptionIsSaved)
{
	TEMP_DIR home;
	fs::create_directories(home.File("run"));
	fs::permissions(home.File("run"), fs::perms::owner_all);
	// Addresses shown in device names, nodes not, the update check on; BASIC code keeps the assisted setup away.
	fs::create_directories(home.File("s/Test"));
	std::ofstream(home.File("s/Test/ferrowick.cfg"))
	    << R"({"Cfg": {"ShowDevIp": true, "ShowDevCtrlNode": false, "CheckUpdates": true}, "BasicCode": "10: x = 1"})";
	EXPECT_EQ(WaitEnd(StartRun(home, home.File("s"), Script("newer_settings_dialogs.txt"))), 0)
	    << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen :
	    {"#\t\t\tIn window 'app' label list \"Show IP address in device name\"",
	     "#\t\t\tIn window 'sql' label list \"SQL type:\"", "#\t\t\tIn window 'about' label list \"Close\"",
	     "Made by the Dunmerrick Ferrowick developers", "P\t\tESC\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	// The space bar switched the first option off, Enter kept it; the other two stay as they were.
	const std::string cfg = Read(home.File("s/Test/ferrowick.cfg"));
	for(const char* saved : {"\"ShowDevIp\": false", "\"ShowDevCtrlNode\": false", "\"CheckUpdates\": true"})
		EXPECT_NE(cfg.find(saved), std::string::npos) << saved << "\n" << cfg;
}

// Two devices on loopback addresses where nothing answers (their windows open for offline
// devices too), the first with a light and a temperature sensor; one layout. BASIC code
// keeps the first-start assisted setup away.
constexpr const char* kTwoDevicesCfg = R"({"Cfg": {"SystemTrayUse": 0, "SysTraySingleClick": false},
 "Devices": [
  {"ID": 1, "Cfg": {"Name": "Hall lamp", "Description": "by the door", "IpAdr": "127.0.0.213"},
   "Ctrls": [{"ID": 1, "Cfg": {"Name": "Lamp", "Node": "3311/0/5850", "Type": 9}},
             {"ID": 2, "Cfg": {"Name": "Heat", "Node": "3303/0/5700", "Type": 16, "Units": "C"}}]},
  {"ID": 2, "Cfg": {"Name": "Porch", "Description": "", "IpAdr": "127.0.0.214"}, "Ctrls": []}],
 "MapLayouts": {"Maps": [{"Cfg": {"Name": "Ground floor", "Layout": ""}}]},
 "BasicCode": "10: x = 1"})";

// `text` without blanks and line ends, so that a saved file's layout does not matter.
std::string Compact(const std::string& text)
{
	std::string out;
	for(char c : text)
		if(c != ' ' && c != '\n' && c != '\t')
			out += c;
	return out;
}

// Runs `script` in folder "s" of `home` on the two devices' configuration; its exit code.
int RunOnTwoDevices(const TEMP_DIR& home, const char* script)
{
	fs::create_directories(home.File("run"));
	fs::permissions(home.File("run"), fs::perms::owner_all);
	fs::create_directories(home.File("s/Test"));
	std::ofstream(home.File("s/Test/ferrowick.cfg")) << kTwoDevicesCfg;
	return WaitEnd(StartRun(home, home.File("s"), Script(script)));
}

TEST(TestRun, AutomationLayoutAndTrayWindowsOpenFromTheMenusAndEachChangeIsSaved)
{
	TEMP_DIR home;
	EXPECT_EQ(RunOnTwoDevices(home, "automation_layout_tray_windows.txt"), 0) << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen :
	    {"#\t\t\tIn window 'rules' label list \"Does\"", "#\t\t\tIn window 'rule' label list \"Follow condition\"",
	     "#\t\t\tIn window 'rulerow' label list \"Hall lamp [127.0.0.213] - Lamp <light/0/on off>\"",
	     "#\t\t\tIn window 'basic' label list \"Enter\"",
	     "#\t\t\tIn window 'tray' label list \"Single click to show application\"",
	     "#\t\t\tIn window 'maps' label list \"Ground floor\"",
	     "#\t\t\tIn window 'map' label list \"Floor plan image:\"",
	     "#\t\t\tIn window 'mapadded' label list \"Upstairs\"", "P\t\tESC\nW\t\t300\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	EXPECT_EQ(log.find("#####"), std::string::npos) << log;
	// The rule: the lamp being active (1) switches the lamp on (1); the program replaced;
	// the option ticked while the tray use stays; the new layout after the old one.
	const std::string cfg = Compact(Read(home.File("s/Test/ferrowick.cfg")));
	for(const char* saved :
	    {R"("Rules":{"Rules":[{"Condition":{"Type":0,"Dev":{"Id":{"Device":{"ID":1},"Control":{"ID":1}}})",
	     R"("Condition":1,"More":0},"Action":{"Type":0,"Dev":{"Id":{"Device":{"ID":1},"Control":{"ID":1}}},)",
	     R"("Action":1,)", R"("BasicCode":"10:x=2")", R"("SystemTrayUse":0,"SysTraySingleClick":true)",
	     R"({"Cfg":{"Name":"Groundfloor",)", R"(},{"Cfg":{"Name":"Upstairs",)"})
		EXPECT_NE(cfg.find(saved), std::string::npos) << saved << "\n" << cfg;
}

// Scripts wait for window titles and for the texts of prompts that headless runs answer
// unseen.
TEST(TestRun, WindowTitlesAndUnseenPromptsAreSeen)
{
	TEMP_DIR home;
	EXPECT_EQ(RunOnTwoDevices(home, "prompt_texts.txt"), 0) << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen :
	    {"#\t\t\tIn window 'main' label list \"Dunmerrick Ferrowick\"",
	     "#\t\t\tIn window 'basic' label list \"Basic Program\"",
	     "#\t\t\tIn window 'error' label list \"Error in BASIC code\"", "Wi\t\terror\tend\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	EXPECT_NE(Read(home.File("s/stderr.txt")).find("Error in BASIC code: "), std::string::npos);
}

// The "StoreData" value saved for the control named `name` in compacted `cfg`.
std::string StoreDataOf(const std::string& cfg, const std::string& name)
{
	const size_t ctrl = cfg.find("\"Name\":\"" + name + "\",\"Node\"");
	const size_t key = cfg.find("\"StoreData\":", ctrl);
	if(ctrl == std::string::npos || key == std::string::npos)
		return "missing";
	const size_t value = key + 12;
	return cfg.substr(value, cfg.find_first_of(",}", value) - value);
}

TEST(TestRun, DeviceWindowsOpenThroughThePickListsAndAControlChangeIsSaved)
{
	TEMP_DIR home;
	EXPECT_EQ(RunOnTwoDevices(home, "device_windows.txt"), 0) << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen :
	    {"#\t\t\tIn window 'devpick' label list \"by the door\"", "#\t\t\tIn window 'ctrls' label list \"Heat\"",
	     "#\t\t\tIn window 'ctrl' label list \"Resourse Type:\"",
	     "#\t\t\tIn window 'ctrlpick' label list \"3311/0/5850\"",
	     "#\t\t\tIn window 'actuate' label list \"Format type:\"",
	     "#\t\t\tIn window 'query' label list \"Query Node:\"", "#\t\t\tIn window 'avchart' label list \"Hours\"",
	     "#\t\t\tIn window 'chart' label list \"Lamp <light/0/on off> Chart\"",
	     "#\t\t\tIn window 'counts' label list \"Resent packet count\"", "P\t\tESC\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	EXPECT_EQ(log.find("#####"), std::string::npos) << log;
	// Ticked for the lamp only.
	const std::string cfg = Compact(Read(home.File("s/Test/ferrowick.cfg")));
	EXPECT_EQ(StoreDataOf(cfg, "Lamp"), "true") << cfg;
	EXPECT_EQ(StoreDataOf(cfg, "Heat"), "false") << cfg;
}

TEST(TestRun, EveryMenuOpensFromTheKeyboardAndAnEntryByItsLetter)
{
	TEMP_DIR home;
	EXPECT_EQ(RunOnTwoDevices(home, "menus_by_keyboard.txt"), 0) << Read(home.File("s/TestLog"));
	const std::string log = Read(home.File("s/TestLog"));
	for(const char* seen :
	    {"#\t\t\tIn menu 'file'  list \"Import BASIC code..\"", "#\t\t\tIn menu 'settings'  list \"Scroll log\"",
	     "#\t\t\tIn menu 'devices'  list \"New device..\"", "#\t\t\tIn menu 'devices'  list \"Basic..\"",
	     "#\t\t\tIn menu 'layouts'  list \"Layouts..\"", "#\t\t\tIn menu 'view'  list \"Save arrangement..\"",
	     "#\t\t\tIn menu 'help'  list \"About..\"", "M\t\tS,N\n",
	     "#\t\t\tIn window 'net' label list \"Network Interface\"", "P\t\tESC\nEXIT\t\t0\n"})
		EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
	EXPECT_EQ(log.find(">>>>> "), std::string::npos) << log;
	EXPECT_EQ(log.find("#####"), std::string::npos) << log;
}

TEST(TestRun, FailedCheckEndsNonZeroAndNamesTheLine)
{
	TEMP_DIR home;
	fs::create_directories(home.File("run"));
	fs::permissions(home.File("run"), fs::perms::owner_all);
	EXPECT_EQ(WaitEnd(StartRun(home, home.File("f"), Script("failing_check.txt"))), 1);
	const std::string log = Read(home.File("f/TestLog"));
	EXPECT_NE(log.find("T\t\t\"Devices\"\n>>>>> Text validation failed on line 2 got \""), std::string::npos) << log;
}

TEST(TestRun, MissingScriptIsLoggedAndEndsWithMinusOne)
{
	TEMP_DIR home;
	EXPECT_EQ(WaitEnd(StartRun(home, home.File("m"), "no-such-script.txt")), 255);
	EXPECT_EQ(Read(home.File("m/TestLog")), "<<<<< Test script \"no-such-script.txt\" does not exist\n");
}

} // namespace
