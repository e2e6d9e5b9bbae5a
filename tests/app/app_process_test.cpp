// The application as a process: one copy per user, and a killed copy does not block the
// next start.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

// Owns one child process. `pid` is above 0 from the start until the child is reaped, and -1 before
// and after, so a test that stops early leaves no copy running.
struct PROCESS {
	pid_t pid = -1;
	std::string errPath;
	~PROCESS()
	{
		// Only a child not yet reaped may be signalled: its number can be reused afterwards, and
		// kill() with -1 would reach every process the user may signal.
		if(pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}
	// Waits for the end of the process; its exit code, or -1 after `timeout`.
	int Wait(std::chrono::seconds timeout)
	{
		int code = -1;
		// WNOHANG makes waitpid return 0 at once while the child runs, so the poll can keep its
		// time limit.
		auto ended = [&] {
			int status;
			if(waitpid(pid, &status, WNOHANG) != pid)
				return false;
			// Cleared as soon as the child is reaped, so the destructor does not signal or wait
			// for it again.
			pid = -1;
			// A death by signal gives 128 plus the signal's number, as in a shell: SIGKILL (9)
			// gives 137, which cannot pass for a clean 0.
			code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			return true;
		};
		(void)WaitUntil(ended, timeout, {}, std::chrono::milliseconds(20));
		return code;
	}
};

// Starts the application with its own home, configuration and runtime folders.
void Start(PROCESS& p, const TEMP_DIR& home, const std::vector<std::string>& args)
{
	// The random suffix keeps apart the error output of copies that share one home.
	p.errPath = home.File("stderr-" + std::to_string(std::rand()));
	p.pid = fork();
	ASSERT_GE(p.pid, 0);
	if(p.pid == 0) {
		setenv("HOME", home.Path().c_str(), 1);
		setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
		setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", home.File("run").c_str(), 1);
		// The offscreen platform needs no display server.
		setenv("QT_QPA_PLATFORM", "offscreen", 1);
		setenv("FERROWICK_PROMPTS", "auto", 1);
		int err = open(p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		// What the application writes to stderr lands in the file that the tests search and print
		// on failure.
		dup2(err, 2);
		// execv wants a null-terminated array of pointers, with the program itself first. The
		// pointers refer to the strings in `args`, which stay alive until the exec.
		std::vector<char*> argv{const_cast<char*>(FERROWICK_EXE)};
		for(const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(FERROWICK_EXE, argv.data());
		// Reached only if execv fails. _exit skips the exit handlers and static destructors that
		// the child copied from the test process.
		_exit(127);
	}
}

// Every file below `folder` with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
	// The map is ordered by path, so two snapshots compare equal whatever order the folder is read
	// in. An added, removed or changed file makes them differ; an empty folder or a new time stamp
	// does not.
	std::map<std::string, std::string> files;
	for(const auto& e : fs::recursive_directory_iterator(folder))
		if(e.is_regular_file())
			files[e.path().string()] = ReadWholeFile(e.path().string());
	return files;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
	return WaitUntil(condition, timeout, {}, std::chrono::milliseconds(50));
}

std::string LogText(const TEMP_DIR& home)
{
	std::string all;
	// Empty until the folder exists, so it can be polled from the moment of the start. Reading
	// every log file keeps the counts right if the day changes between two starts.
	fs::path logs = fs::path(home.File("config")) / "ferrowick" / "logs";
	if(fs::exists(logs))
		for(const auto& e : fs::directory_iterator(logs))
			all += ReadWholeFile(e.path().string());
	return all;
}

size_t Count(const std::string& text, const std::string& what)
{
	size_t n = 0;
	// The search resumes one character further on, so overlapping matches count: "aa" is found
	// twice in "aaa".
	for(size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
		n++;
	return n;
}

TEST(Process, SecondCopyRefusesAndAKilledCopyDoesNotBlock)
{
	TEMP_DIR home;
	fs::create_directories(home.File("config"));
	fs::create_directories(home.File("run"));
	// The XDG rules ask for a runtime folder that only its owner can access.
	fs::permissions(home.File("run"), fs::perms::owner_all);

	PROCESS first;
	Start(first, home, {"-c"});
	ASSERT_TRUE(WaitFor([&] { return Count(LogText(home), "Application starting up") == 1; }, std::chrono::seconds(60)))
	    << ReadWholeFile(first.errPath);
	EXPECT_TRUE(fs::is_directory(home.File("config") + "/ferrowick")) << "the configuration folder is created";

	// Taken once the first copy has logged its start, so that a difference can be laid to the
	// second copy.
	auto before = Snapshot(home.File("config"));
	PROCESS second;
	Start(second, home, {});
	EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0);
	EXPECT_NE(ReadWholeFile(second.errPath).find("Dunmerrick Ferrowick is already running."), std::string::npos)
	    << ReadWholeFile(second.errPath);
	EXPECT_EQ(Snapshot(home.File("config")), before) << "the refused copy touches no file";

	// SIGKILL cannot be caught, so the first copy gets no chance to tidy up after itself.
	kill(first.pid, SIGKILL);
	first.Wait(std::chrono::seconds(10));

	PROCESS third;
	Start(third, home, {"-c"});
	// The killed copy's line stays in the log; the third copy adds the second one.
	EXPECT_TRUE(WaitFor([&] { return Count(LogText(home), "Application starting up") == 2; }, std::chrono::seconds(60)))
	    << ReadWholeFile(third.errPath);
}

TEST(Process, ManualExportAfterTestScriptRemovesTheWorkingCopy)
{
	TEMP_DIR home;
	std::string script = home.File("script.txt");
	WriteWholeFile(script, "; nothing\n");
	fs::create_directories(home.File("out")); // the export creates only its folder "Manual"
	PROCESS p;
	std::string cwd = fs::current_path();
	// The child inherits the current folder at the fork, and the working copy is looked for there
	// afterwards. The folder belongs to the whole test process, so it is put back right after the
	// start.
	fs::current_path(home.Path());
	Start(p, home, {"test=" + script, "manual=" + home.File("out")});
	fs::current_path(cwd);
	EXPECT_EQ(p.Wait(std::chrono::seconds(60)), 0) << ReadWholeFile(p.errPath);
	EXPECT_TRUE(fs::is_directory(home.File("out/Manual")));
	EXPECT_FALSE(fs::exists(home.File("TestScript.txt")));
}

TEST(Process, TermAndInterruptShutDownAsExitDoes)
{
	// Each signal gets a home of its own, or the layout saved in the first round would satisfy the
	// second.
	for(int signal : {SIGTERM, SIGINT}) {
		SCOPED_TRACE(signal);
		TEMP_DIR home;
		fs::create_directories(home.File("config"));
		fs::create_directories(home.File("run"));
		fs::permissions(home.File("run"), fs::perms::owner_all);
		const std::string layout = home.File("config") + "/ferrowick/ferrowick.lay";

		PROCESS p;
		Start(p, home, {"-c"});
		ASSERT_TRUE(
		    WaitFor([&] { return Count(LogText(home), "Application starting up") == 1; }, std::chrono::seconds(60)))
		    << ReadWholeFile(p.errPath);
		ASSERT_FALSE(fs::exists(layout)) << "a fresh start has written no layout yet";
		kill(p.pid, signal);
		// Exit code 0 shows an orderly end: dying from the signal itself would give 143 for
		// SIGTERM or 130 for SIGINT.
		EXPECT_EQ(p.Wait(std::chrono::seconds(60)), 0) << ReadWholeFile(p.errPath);
		EXPECT_EQ(Count(LogText(home), "Application shuting down"), 1u) << LogText(home);
		EXPECT_TRUE(fs::is_regular_file(layout)) << "the layout is saved on the way out";
	}
}

TEST(Process, ManualExportThatCannotWriteFails)
{
	TEMP_DIR home;
	PROCESS p;
	// The parent folder is missing too, and the failed export must not create it.
	Start(p, home, {"manual=" + home.File("missing/folder")});
	EXPECT_EQ(p.Wait(std::chrono::seconds(60)), 1) << ReadWholeFile(p.errPath);
	EXPECT_FALSE(fs::exists(home.File("missing")));

	PROCESS q;
	// No shell removes these quotes, so they reach the application as part of the argument.
	Start(q, home, {"manual=\"" + home.Path() + "\""});
	EXPECT_EQ(q.Wait(std::chrono::seconds(60)), 0) << ReadWholeFile(q.errPath);
	EXPECT_TRUE(fs::is_regular_file(home.File("Manual/Overview_en-us.html")));
	EXPECT_TRUE(fs::is_regular_file(home.File("Manual.html")));
}

} // namespace
