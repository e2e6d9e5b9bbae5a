// The script interpreter without a display: a fake host records timers, exits and the
// injected input; the result log is read back line by line.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tester/script_files.h"
#include "tester/script_runner.h"
#include "tests/support/temp_dir.h"

namespace {

struct FAKE_HOST : TESTER_HOST {
	std::map<int, int> armed; // timer -> ms
	int64_t clock = 0;
	int exitCode = 999, abortCode = 999;
	std::vector<uint32_t> keys;
	std::vector<std::pair<int, int>> clicks;
	std::vector<std::string> started;
	int focus = 0;
	void Arm(TESTER_TIMER t, int ms, bool) override { armed[t] = ms; }
	void Cancel(TESTER_TIMER t) override { armed.erase(t); }
	int64_t ClockMs() override { return clock; }
	void Exit(int code) override { exitCode = code; }
	void Abort(int code) override { abortCode = code; }
	void FocusMainWindow() override { focus++; }
	int64_t StartProcess(const std::string& c) override
	{
		started.push_back(c);
		return c == "missing-program" ? 0 : 42;
	}
	void InjectKey(uint32_t code) override { keys.push_back(code); }
	void InjectClick(int x, int y) override { clicks.push_back({x, y}); }
};

struct RUN {
	TEMP_DIR dir;
	FAKE_HOST host;
	SCRIPT_RUNNER runner{host};
	explicit RUN(const std::string& script)
	{
		std::ofstream(dir.File("script.txt")) << script;
		EXPECT_TRUE(runner.Open(dir.File("script.txt"), dir.File("TestLog"), dir.File("TestScript.txt")));
		runner.Start();
	}
	void Text(const std::string& t) { runner.OnText(t); }
	void Fire(TESTER_TIMER t)
	{
		host.armed.erase(t);
		runner.Expired(t);
	}
	std::string Log()
	{
		runner.FlushLog();
		std::ifstream in(dir.File("TestLog"));
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	std::vector<std::string> Lines()
	{
		std::vector<std::string> out;
		std::stringstream s(Log());
		for(std::string l; std::getline(s, l);)
			out.push_back(l);
		return out;
	}
	bool Has(const std::string& line) { return Log().find(line) != std::string::npos; }
};

TEST(ScriptLine, SplitsTabsOutsideQuotesAndUnquotesTheLaterFields)
{
	struct CASE {
		const char* line;
		const char *f1, *f2, *f3, *f4;
		bool bang;
	} cases[] = {
	    {"T", "", "", "", "", false},
	    {"T\t\t\"a\tb\"", "", "a\tb", "", "", false},
	    {"T!\t\"x\"\t\"y\"", "\"x\"", "y", "", "", true},
	    {"Wi\t\tlist\tlabel\t\"Name:\"", "", "list", "label", "Name:", false},
	    {"V\tw\ta\tb\tc\td", "w", "a", "b", "c", false},
	    {"A\t\t\t", "", "", "", "", false},
	};
	for(const CASE& c : cases) {
		SCRIPT_FIELDS f = SplitLine(c.line);
		EXPECT_EQ(f.f1, c.f1) << c.line;
		EXPECT_EQ(f.f2, c.f2) << c.line;
		EXPECT_EQ(f.f3, c.f3) << c.line;
		EXPECT_EQ(f.f4, c.f4) << c.line;
		EXPECT_EQ(f.bang, c.bang) << c.line;
	}
	EXPECT_EQ(ScriptInt("  -12x"), -12);
	EXPECT_EQ(ScriptInt("abc"), 0);
	EXPECT_EQ(ScriptInt("99999999999"), 2147483647);
}

TEST(ScriptRunner, MissingScriptIsLoggedWithPrefixAndQuotes)
{
	TEMP_DIR dir;
	FAKE_HOST host;
	SCRIPT_RUNNER runner(host);
	EXPECT_FALSE(runner.Open(dir.File("none.txt"), dir.File("TestLog"), dir.File("TestScript.txt")));
	runner.Close();
	std::ifstream in(dir.File("TestLog"));
	std::string line;
	std::getline(in, line);
	EXPECT_EQ(line, "<<<<< Test script \"" + dir.File("none.txt") + "\" does not exist");
}

TEST(ScriptRunner, TheScriptIsNeverTheLogOrTheWorkingCopyAndNoLinkIsWrittenThrough)
{
	namespace fs = std::filesystem;
	struct CASE {
		const char* name;
		const char* run;               // the script's name as given, written first
		const char* link = nullptr;    // a link of this name, made next
		const char* target = nullptr;  // what it leads to
		bool hard = false;             // a hard link, else a symbolic one
		const char* refused = nullptr; // why the run is refused; none: it runs
	} cases[] = {
	    {"script named as the working copy", "TestScript.txt", nullptr, nullptr, false, "working copy"},
	    {"script named as the log", "TestLog", nullptr, nullptr, false, "result log"},
	    {"script named as the log another way", "./TestLog", nullptr, nullptr, false, "result log"},
	    {"working copy a symbolic link to a victim", "script.txt", "TestScript.txt", "victim.txt"},
	    {"log a symbolic link to a victim", "script.txt", "TestLog", "victim.txt"},
	    {"working copy a hard link to a victim", "script.txt", "TestScript.txt", "victim.txt", true},
	    {"log a hard link to a victim", "script.txt", "TestLog", "victim.txt", true},
	    {"working copy a symbolic link to the script", "script.txt", "TestScript.txt", "script.txt", false,
	     "working copy"},
	    {"working copy a hard link to the script", "script.txt", "TestScript.txt", "script.txt", true, "working copy"},
	    {"log a symbolic link to the script", "script.txt", "TestLog", "script.txt", false, "result log"},
	    {"log a hard link to the script", "script.txt", "TestLog", "script.txt", true, "result log"},
	};
	const std::string script = "J\tran\n", victim = "the victim's bytes\n";
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		TEMP_DIR dir;
		WriteWholeFile(dir.File(c.run), script);
		WriteWholeFile(dir.File("victim.txt"), victim);
		if(c.link && c.hard)
			fs::create_hard_link(dir.File(c.target), dir.File(c.link));
		else if(c.link)
			fs::create_symlink(dir.File(c.target), dir.File(c.link));
		FAKE_HOST host;
		SCRIPT_RUNNER runner(host);
		const bool opened = runner.Open(dir.File(c.run), dir.File("TestLog"), dir.File("TestScript.txt"));
		EXPECT_EQ(opened, c.refused == nullptr);
		if(opened) {
			runner.Start();
			EXPECT_TRUE(runner.Recording());
		}
		runner.Close();
		EXPECT_EQ(ReadWholeFile(dir.File(c.run)), script);
		EXPECT_EQ(ReadWholeFile(dir.File("victim.txt")), victim);
		const std::string log = ReadWholeFile(dir.File("TestLog"));
		if(c.refused) {
			const std::string line = "<<<<< Test script \"" + dir.File(c.run) + "\" is the " + c.refused +
			                         " of the run; give the script another name\n";
			EXPECT_EQ(runner.StartError(), line);
			// The log gets the line too, unless it is the script.
			if(std::string(c.refused) == "working copy") {
				EXPECT_EQ(log, line);
			}
		}
		else {
			EXPECT_FALSE(fs::is_symlink(dir.File("TestLog")));
			EXPECT_EQ(log, script);
			EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("TestScript.txt"))));
		}
	}
}

TEST(ScriptRunner, TextsBeforeStartAndAfterTheEnd)
{
	RUN r("# only a comment\n\nT\t\tHello\n");
	EXPECT_FALSE(r.runner.Recording());
	r.Text("Hello");
	EXPECT_TRUE(r.runner.Recording());
	r.Text("Later");
	EXPECT_EQ(r.Lines(), (std::vector<std::string>{"# only a comment", "", "T\t\tHello", "T\t\t\"Later\""}));

	// Comment and empty lines only: recording at once.
	RUN empty("; note\n\n");
	EXPECT_TRUE(empty.runner.Recording());
}

TEST(ScriptRunner, FailedTextCheckIsLoggedKeepsWaitingAndMakesTheExitNonZero)
{
	RUN r("T\t\tWanted\nEXIT\t\t0\n");
	r.Text("Other");
	EXPECT_TRUE(r.Has("T\t\tWanted\n>>>>> Text validation failed on line 1 got \"Other\"\n"));
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tWanted");
	r.Text("Wanted");
	EXPECT_EQ(r.host.exitCode, 1);
	EXPECT_EQ(r.runner.ExitCode(3), 3);

	RUN ok("T\t\tWanted\nEXIT\t\t0\n");
	ok.Text("Wanted");
	EXPECT_EQ(ok.host.exitCode, 0);
}

TEST(ScriptRunner, ScriptErrors)
{
	struct CASE {
		const char* script;
		int line;
		const char* before; // text just before the error line
	} cases[] = {
	    {"E\n", 1, ""},
	    {"T\t\t\n", 1, ""},
	    {"Wi\t\tlist\tbogus\tx\n", 1, ""},
	    {"Po\t\tmenu\tlabel\tx\n", 1, ""},
	    {"P\t\tenter\n", 1, ""},
	    {"K\tabc\n", 1, ""},
	    {"C\t\tRIGHT UP 1,2\n", 1, ""},
	    {"D\t\t\"\"\n", 1, ""},
	    {"G\t\tnowhere\n", 1, "<<<<< If label not found"},
	    {"Ma\tx\nJ\nMa\tx\n", 3, "<<<<< Mark lable duplicated"},
	    {"CO\t2\tText\n", 1, "<<<<< Following Count parameter must first be ignored \"Text\"\n"},
	};
	for(const CASE& c : cases) {
		RUN r(c.script);
		r.Fire(kStepTimer);
		EXPECT_EQ(r.host.abortCode, -1) << c.script;
		const std::string tail = std::string(c.before) + "<<<<< Script Error on line " + std::to_string(c.line);
		const std::string log = r.Log();
		EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail) << c.script;
		r.Text("anything"); // nothing runs after an error
		EXPECT_FALSE(r.Has("anything")) << c.script;
	}
}

TEST(ScriptRunner, ExitInSecondsOutsideTheTimersRangeAreAScriptError)
{
	struct CASE {
		const char* seconds;
		int64_t ms; // the exit timer; -1: a script error
	} cases[] = {
	    {"5", 5000},
	    {"0", 0},
	    {"2147483", 2147483000},
	    {"2147484", -1},
	    {"-1", -1},
	    {"99999999999", -1},
	    {"-99999999999", -1},
	    {"0000000000000152103014905845878831", -1},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.seconds);
		RUN r(std::string("EXITIN\t\t") + c.seconds + "\n");
		if(c.ms >= 0) {
			EXPECT_EQ(r.host.abortCode, 999);
			EXPECT_EQ(r.host.armed[kExitTimer], c.ms);
			continue;
		}
		EXPECT_EQ(r.host.abortCode, -1);
		EXPECT_EQ(r.host.armed.count(kExitTimer), 0u);
		EXPECT_TRUE(r.Has("<<<<< EXITIN seconds must be 0 to 2147483\n<<<<< Script Error on line 1")) << r.Log();
	}
}

TEST(ScriptRunner, FilterBangAndSkipBlock)
{
	RUN r("T\tx\tSkipped\nT!\tx\tBang\nT\tw\tW\nOFF\nT\t\tNever\nON\nOFF\tx\nT\t\tLast\n");
	EXPECT_EQ(r.runner.CurrentLine(), "T!\tx\tBang");
	r.Text("Bang");
	EXPECT_EQ(r.runner.CurrentLine(), "T\tw\tW");
	r.Text("W");
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tLast");
	EXPECT_TRUE(r.Has("OFF\nT\t\tNever\nON\nOFF\tx\n"));
}

TEST(ScriptRunner, TheLongestWordALineBeginsWithPicksItsCommandInAnyCase)
{
	struct CASE {
		const char* script;
		TESTER_TIMER timer;
		int ms; // -1: not armed
		const char* current;
	} cases[] = {
	    {"ret\t\t500\nT\t\tEnd\n", kReturnTimer, 500, "T\t\tEnd"},
	    {"RE\t\t500\nT\t\tEnd\n", kReturnTimer, -1, "T\t\tEnd"}, // removes an ignore entry
	    {"exitin\t\t2\n", kExitTimer, 2000, "exitin\t\t2"},
	    {"Exi\t\t2\nT\t\tEnd\n", kExitTimer, -1, ""}, // not EXIT: stops the script
	    {"if\t300\tx\ty\n", kConditionTimer, 300, "if\t300\tx\ty"},
	    {"i\t\tx\nT\t\tEnd\n", kConditionTimer, -1, "T\t\tEnd"},
	    {"a\t\t400\tx\n", kAwaitTimer, 400, "a\t\t400\tx"},
	    {"w\t\t250\nT\t\tEnd\n", kStepTimer, 250, "T\t\tEnd"},
	    {"wi\t\tdlg\tlabel\tx\nT\t\tEnd\n", kStepTimer, -1, "T\t\tEnd"},
	    {"ma\tx\nT\t\tEnd\n", kStepTimer, -1, "T\t\tEnd"},
	    {"po\t\tmenu\topen\nT\t\tEnd\n", kStepTimer, -1, "T\t\tEnd"},
	    {"off\nT\t\tNever\non\nT\t\tEnd\n", kStepTimer, -1, "T\t\tEnd"},
	    {"of\nT\t\tNext\n", kStepTimer, -1, "T\t\tNext"}, // not OFF: only written to the log
	};
	for(const CASE& c : cases) {
		RUN r(c.script);
		const auto armed = r.host.armed.find(c.timer);
		EXPECT_EQ(armed == r.host.armed.end() ? -1 : armed->second, c.ms) << c.script;
		EXPECT_EQ(r.runner.CurrentLine(), c.current) << c.script;
		EXPECT_EQ(r.host.abortCode, 999) << c.script;
	}
	RUN focus("fl\nfo\nF\nT\t\tEnd\n"); // FL flushes the log, any other F word focuses
	EXPECT_EQ(focus.host.focus, 2);
}

TEST(ScriptRunner, GotoMarksAndReturnTimer)
{
	RUN r("G\t\tdown\nT\t\tSkipped\nMa\tdown\nRET\t\t2000\nT\t\tOne\nT\t\tTwo\nMa\tdown\n");
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tOne");
	EXPECT_EQ(r.runner.LineNumber(), 5);
	EXPECT_EQ(r.host.armed[kReturnTimer], 2000);
	r.Text("One");
	r.Fire(kReturnTimer);
	EXPECT_TRUE(r.Has("#\tReturn timeout, branched to line 4\n"));
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tOne");
	r.Text("One");
	r.Text("Two");
	// The second "down" mark at another place is an error.
	EXPECT_EQ(r.host.abortCode, -1);
	EXPECT_TRUE(r.Has("<<<<< Mark lable duplicated<<<<< Script Error on line 7"));
}

TEST(ScriptRunner, IfBranchesOnTheTextOrContinues)
{
	struct CASE {
		const char* line;
		const char* text;
		const char* next;
		const char* note;
	} cases[] = {
	    {"IF\t5000\tYes\tlab", "Yes", "T\t\tAtLabel", "#\tCondition true, branched to label \"lab\" line 4"},
	    {"IF\t5000\tYes\tlab", "Other", "T\t\tNext", "#\tCondition true, continuing"},
	    {"IF!\t5000\tYes\tlab", "Yes", "T\t\tNext", "#\tNot condition true, continuing"},
	    {"IF!\t5000\tYes\tlab", "Other", "T\t\tAtLabel", "#\tNot condition true, branched to label \"lab\" line 4"},
	};
	for(const CASE& c : cases) {
		RUN r(std::string(c.line) + "\nT\t\tNext\nJ\nMa\tlab\nT\t\tAtLabel\n");
		EXPECT_EQ(r.host.armed[kConditionTimer], 5000);
		r.Text(c.text);
		EXPECT_EQ(r.runner.CurrentLine(), c.next) << c.line << " " << c.text;
		EXPECT_TRUE(r.Has(c.note)) << r.Log();
	}
	RUN timeout("IF!\t100\tYes\tlab\nT\t\tNext\nMa\tlab\nT\t\tAtLabel\n");
	timeout.Fire(kConditionTimer);
	EXPECT_EQ(timeout.runner.CurrentLine(), "T\t\tAtLabel");
	EXPECT_TRUE(timeout.Has("#\tTimed out, branched to label \"lab\" line 3\n"));
}

TEST(ScriptRunner, IgnoreListCountAndLearning)
{
	RUN r("B\t\tProgress\nI\t\tExact\nI\nCO\t3\tExact\nT\t\tDone\n");
	r.Text("Learned");
	EXPECT_EQ(r.runner.CurrentLine(), "CO\t3\tExact");
	r.Text("Progress 10%");
	r.Text("Exact");
	r.Text("Exact");
	EXPECT_EQ(r.runner.CurrentLine(), "CO\t3\tExact");
	r.Text("Exact");
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tDone");
	r.Text("Learned"); // tolerated while a T line waits
	r.Text("Progress 20%");
	EXPECT_EQ(r.runner.Failures(), 0);
	EXPECT_TRUE(r.Has("#\t\t\tOn Ignore list \"Progress 20%\" on line 5\n"));
	EXPECT_EQ(r.runner.IgnoreList().size(), 3u);
}

TEST(ScriptRunner, WindowListSeenAndQuietMode)
{
	RUN r("Wi\t\tdlg\tlabel\tName:\nWi\t\tdlg\tdata\tBox\nWi\t\tdlg\tseen\nQ\tq\nT\t\tEnd\n");
	EXPECT_EQ(r.runner.CurrentLine(), "Wi\t\tdlg\tseen");
	r.Fire(kWatchdogTimer);
	r.Text("Name:");
	r.host.clock = 1050;
	r.Text("Stray");
	EXPECT_TRUE(r.Has("#\tUnvalidated \"Stray\" on line 3\n"));
	EXPECT_TRUE(r.Has("#\tPaused on line 3 for 1.050 secs\n#\tWaiting for window 'dlg' for \"Box\"\n"));
	r.Text("Box");
	EXPECT_EQ(r.runner.CurrentLine(), "T\t\tEnd");
	EXPECT_TRUE(r.Has("#\t\t\tIn window 'dlg' data list \"Box\" on line 3\n"));
	// Quiet: no progress lines, failures still.
	const size_t before = r.Log().size();
	r.Text("Name:");
	r.Text("Wrong");
	const std::string after = r.Log().substr(before);
	EXPECT_EQ(after, "T\t\tEnd\n>>>>> Text validation failed on line 5 got \"Wrong\"\n");
}

TEST(ScriptRunner, WatchdogReportsAStalledLineOnce)
{
	RUN r("T\t\tOne\nT\t\tTwo\n");
	r.Fire(kWatchdogTimer);
	r.Fire(kWatchdogTimer);
	r.Text("One");
	EXPECT_EQ(r.host.armed[kWatchdogTimer], 10000);
	r.Fire(kWatchdogTimer);
	EXPECT_EQ(r.Lines(), (std::vector<std::string>{"#####\tTimedout waiting on line 1 - \"T\t\tOne\"", "T\t\tOne",
	                                               "#####\tTimedout waiting on line 2 - \"T\t\tTwo\""}));
}

TEST(ScriptRunner, InputLinesInjectTheirKeysAfterTheNextLineIsCurrent)
{
	struct CASE {
		const char* line;
		std::vector<uint32_t> keys;
	} cases[] = {
	    // Each typed character is pressed and released; a typed Enter as the scripts always had it.
	    {"K\t\tab\\r", {'a', 0x4000061, 'b', 0x4000062, 13, 0x400000d, 0x400000d}},
	    {"K\t\t\"x\"", {'x', 0x4000078}},
	    {"K\t\t \xc3\xa9", {' ', 0x4000020, 0xe9, 0x40000e9}},
	    {"P\t\tALT-F:", {0x20ffe9, 0x1200079, 0x5200079, 0x420ffe9}},
	    {"P\t\tSHIFT-TAB", {0xa00000, 0x800009, 0x4a00000}},
	    {"P\t\tESC", {0x20001b}},
	    {"M\t\tF,O", {0x20ffe9, 0x1200046, 0x5200046, 0x120004f, 0x520004f, 0x420ffe9}},
	    {"H\t\ts", {0x20ffe3, 0x600053, 0x4600053, 0x420ffe3}},
	    {"H\t\tDELETE", {0x20ffe3, 0x60002e, 0x460002e, 0x420ffe3}},
	};
	for(const CASE& c : cases) {
		RUN r(std::string(c.line) + "\nT\t\tAfter\n");
		EXPECT_EQ(r.host.keys, c.keys) << c.line;
		EXPECT_EQ(r.runner.CurrentLine(), "T\t\tAfter") << c.line;
		EXPECT_TRUE(r.Has(std::string(c.line) + "\n")) << c.line;
	}
	// A click sends no key before it and reads its coordinates from the argument.
	struct CLICK {
		const char* line;
		int x, y;
	} clicks[] = {{"C\t\tLEFT UP 120,45", 120, 45}, {"C\t\tLEFT UP 120", 120, 0}, {"C\t\tLEFT UP -5,7", -5, 7}};
	for(const CLICK& c : clicks) {
		RUN r(std::string(c.line) + "\n");
		EXPECT_TRUE(r.host.keys.empty()) << c.line;
		ASSERT_EQ(r.host.clicks.size(), 1u) << c.line;
		EXPECT_EQ(r.host.clicks[0], std::make_pair(c.x, c.y)) << c.line;
	}
	RUN w("T\t\tGo\nW\t\t500\nK\t\tz\n");
	w.Text("Go");
	EXPECT_EQ(w.host.armed[kStepTimer], 500);
	EXPECT_TRUE(w.host.keys.empty()); // the W delay holds the K line
	w.Fire(kStepTimer);
	EXPECT_EQ(w.host.keys, (std::vector<uint32_t>{'z', 0x400007a}));
}

TEST(ScriptRunner, RecorderWritesScriptLinesOnlyAfterTheEnd)
{
	RUN r("T\t\tStart\n");
	r.runner.RecordKey(0x4600053, 1); // still running: nothing
	r.Text("Start");
	ASSERT_TRUE(r.runner.Recording());
	r.runner.RecordKey(0x5200046, 1); // Alt+F released
	r.runner.RecordKey('o', 1);
	r.runner.RecordKey(0x4600053, 1);
	r.runner.RecordKey(0x5200073, 1);
	r.runner.RecordKey(0x5200079, 1);
	r.runner.RecordKey(0x200026, 3);
	r.runner.RecordKey('h', 1);
	r.runner.RecordKey('i', 1);
	r.runner.RecordKey(13, 1);
	r.runner.RecordMouse(kMouseMove, 10, 20);
	r.runner.RecordMouse(kMouseLeftUp, 10, 20);
	EXPECT_EQ(r.Lines(),
	          (std::vector<std::string>{"T\t\tStart", "M\t\tF,O", "H\t\tS", "P\t\tALT-F4", "P\t\tALT-F:", "P\t\tUP",
	                                    "P\t\tUP", "P\t\tUP", "K\t\thi\\r", "C\t\tLEFT UP 10,20"}));
}

TEST(ScriptRunner, FileCommands)
{
	TEMP_DIR files;
	std::ofstream(files.File("a")) << "same";
	std::ofstream(files.File("b")) << "same";
	std::ofstream(files.File("c")) << "diff";
	const std::string a = files.File("a"), b = files.File("b"), c = files.File("c");
	{
		RUN r("V\t\t" + a + "\t" + b + "\nV!\t\t" + a + "\t" + c + "\nV!\t\t" + a + "\t" + b + "\n");
		EXPECT_EQ(r.runner.LineNumber(), 3);
		EXPECT_TRUE(r.Has(">>>>> File compare Text failed on line 3\n"));
		EXPECT_EQ(r.runner.ExitCode(0), 1);
	}
	{
		RUN r("V\t\t\"" + files.File("none") + "\"\t" + a + "\n");
		EXPECT_TRUE(r.Has(">>>>> File compare File \"" + files.File("none") + "\" does not exist line 1\n"));
	}
	// D on a link to a folder removes the link only.
	std::filesystem::create_directory(files.File("kept"));
	std::ofstream(files.File("kept/inside")) << "x";
	std::filesystem::create_directory_symlink(files.File("kept"), files.File("link"));
	std::filesystem::create_directory(files.File("gone"));
	std::filesystem::create_directory_symlink(files.File("kept"), files.File("gone/link"));
	RUN d("D\t\t" + files.File("link") + "\nD\t\t\"" + files.File("gone") + "\"\nL\t\tmissing-program\nF\n");
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(files.File("link"))));
	EXPECT_FALSE(std::filesystem::exists(files.File("gone")));
	EXPECT_TRUE(std::filesystem::exists(files.File("kept/inside")));
	EXPECT_TRUE(d.Has("Program \"missing-program\" fail to launch\n"));
	EXPECT_EQ(d.host.focus, 1);
}

TEST(ScriptRunner, EveryWaitingLineHasAnUpperLimit)
{
	constexpr int kLimit = SCRIPT_RUNNER::kWaitLimitMs;
	struct CASE {
		std::string script;
		int line;                    // the waiting line
		int64_t ms;                  // its limit: the line's own delay plus the general one
		const char* drawn = nullptr; // a text drawn first
	} cases[] = {
	    {"T\t\tNever drawn\n", 1, kLimit},
	    {"; a comment\nU\t\tNever drawn\n", 2, kLimit},
	    {"Wi\t\tw\tlabel\tNever\nWi\t\tw\tseen\n", 2, kLimit},
	    {"Wi\t\t\tseen\n", 1, kLimit}, // no list name: stands still
	    {"I\t\tText\nCO\t3\tText\n", 2, kLimit},
	    {"V\t\tno-such-file\tother\n", 1, kLimit},
	    {"A\t\t0\tNever drawn\n", 1, kLimit},
	    {"A\t\t500\tNever drawn\n", 1, kLimit + 500},
	    {"IF\t5000\tText\tend\nMa\tend\n", 1, kLimit + 5000},
	    {"EXITIN\t\t5\n", 1, kLimit + 5000},
	    {"T\t\tGo\nW\t\t2000\nK\t\tabc\n", 3, kLimit + 2000, "Go"},
	    {"C\t\tLEFT DOWN 1,1\n", 1, kLimit + 1}, // performed at the start, yet it stays
	};
	for(CASE& c : cases) {
		RUN r(c.script);
		if(c.drawn)
			r.Text(c.drawn);
		ASSERT_EQ(r.runner.LineNumber(), c.line) << c.script;
		ASSERT_EQ(r.host.armed.count(kLimitTimer), 1U) << c.script;
		EXPECT_EQ(r.host.armed[kLimitTimer], c.ms) << c.script;
		const std::string line = r.runner.CurrentLine();
		const int failures = r.runner.Failures();
		r.Fire(kLimitTimer);
		EXPECT_TRUE(r.Has(">>>>> Waited too long on line " + std::to_string(c.line) + " - \"" + line + "\"\n"))
		    << r.Log();
		EXPECT_EQ(r.host.exitCode, -1) << c.script;
		EXPECT_EQ(r.runner.Failures(), failures + 1) << c.script;
		// Nothing runs any more: a late text neither satisfies nor records.
		r.Text("Never drawn");
		EXPECT_EQ(r.Log().find("T\t\t\"Never drawn\""), std::string::npos) << c.script;
	}
}

TEST(ScriptRunner, WaitLimitFollowsTheCurrentLine)
{
	// A satisfied line hands the limit to the next waiting one; a stale expiry does nothing.
	RUN r("T\t\tOne\nT\t\tTwo\n");
	EXPECT_EQ(r.host.armed.count(kLimitTimer), 1U);
	r.Text("One");
	EXPECT_EQ(r.runner.LineNumber(), 2);
	EXPECT_EQ(r.host.armed.count(kLimitTimer), 1U);
	r.Text("Two");
	EXPECT_TRUE(r.runner.Recording());
	EXPECT_EQ(r.host.armed.count(kLimitTimer), 0U);
	r.runner.Expired(kLimitTimer);
	EXPECT_EQ(r.host.exitCode, 999);
	EXPECT_FALSE(r.Has(">>>>> "));

	// S stops the script and its limit.
	RUN s("S\nT\t\tNever\n");
	EXPECT_EQ(s.host.armed.count(kLimitTimer), 0U);
}

TEST(ScriptRunner, WaitConnectGivesUpAtItsLimit)
{
	// Port 1 on loopback: nothing listens there in the test environment.
	EXPECT_FALSE(WaitConnect("127.0.0.1", 1, 300));
}

} // namespace
