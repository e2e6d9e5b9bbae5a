#pragma once

// The interpreter of GUI test scripts: reads the working copy line by line, checks the
// drawn texts against what the script expects, replays input through its host, writes the
// result log and, once the script has ended, records the user's input as new script lines.
// Plain C++: everything outside (timers, input, processes) goes through TESTER_HOST.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tester/script_host.h"
#include "tester/script_line.h"

struct IGNORE_ENTRY {
	int mode = 0; // 1: matches every text that begins with `text`; 0: equal texts only
	int count = 0;
	std::string text;
};

struct MARK {
	int64_t position = 0; // just after the "Ma" line
	int line = 0;
	std::string label;
};

struct WATCH_ITEM {
	int kind = 0; // 2 label, 3 data, 4 tmp, 0 menu item
	int count = 0;
	std::string text;
};

struct WATCH_LIST {
	std::string name;
	bool open = false;
	std::vector<WATCH_ITEM> items;
};

class SCRIPT_RUNNER {
public:
	explicit SCRIPT_RUNNER(TESTER_HOST& host);
	~SCRIPT_RUNNER();
	SCRIPT_RUNNER(const SCRIPT_RUNNER&) = delete;
	SCRIPT_RUNNER& operator=(const SCRIPT_RUNNER&) = delete;

	// Creates the result log at `logPath` and copies the script to `workingCopy`, each a new
	// file that replaces what held the name (a link is never written through). A missing
	// script, or one that is the log or the working copy itself, answers false with
	// StartError() written to the log (unless the log is the script) and the script
	// untouched; the caller ends with exit code -1.
	bool Open(const std::string& scriptPath, const std::string& logPath, const std::string& workingCopy);
	// Why Open answered false, as one log line; empty when it did not.
	const std::string& StartError() const { return startError_; }
	void Start();
	// Every text the GUI draws.
	void OnText(const std::string& text);
	void Expired(TESTER_TIMER timer);
	// The recorder's hooks, for the user's own input only (never for replayed input).
	void RecordKey(uint32_t key, int count);
	void RecordMouse(int event, int x, int y);
	// Cancels the timers; deletes the working copy, closes the files.
	void Close();
	// Writes out what the result log holds buffered.
	void FlushLog() { Flush(); }

	// The exit code to end with: a run whose checks failed never ends with 0.
	int ExitCode(int code) const;
	int Failures() const { return failures_; }
	bool Recording() const { return recording_; }
	bool Active() const { return active_; }
	bool Ended() const { return ended_; }
	const std::string& CurrentLine() const { return currentLine_; }
	int LineNumber() const { return lineNumber_; }
	const std::vector<IGNORE_ENTRY>& IgnoreList() const { return ignoreList_; }

	// The longest WAITIP wait before it is a script error.
	static constexpr int kWaitConnectLimitMs = 30000;
	// The longest any other line may wait, beyond the delay it sets itself (A, IF, EXITIN,
	// or W before an input line), before the run ends as failed.
	static constexpr int kWaitLimitMs = 60000;
	// The longest EXITIN time: its milliseconds fit the timers' int.
	static constexpr int kMaxExitInSeconds = std::numeric_limits<int>::max() / 1000;

private:
	struct ABORT {};

	void Guarded(const std::function<void()>& f);
	void RunScript();
	void ReadLines();
	bool ReadLine(std::string& line);
	void ScriptEnded();
	// Runs one command line through the handler of its word; true when the next line
	// follows at once, false when the run waits on this one (or the script has stopped).
	bool Command(const std::string& line, const SCRIPT_FIELDS& f);
	using HANDLER = bool (SCRIPT_RUNNER::*)(const std::string& line, const SCRIPT_FIELDS& f);
	bool Filtered(const std::string& line, const SCRIPT_FIELDS& f, bool bangAllowed) const;
	void Echo(const std::string& line);
	void Require(const std::string& field);
	bool DoEcho(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoInput(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoType(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoAwait(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoIf(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoIgnoreBegins(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoIgnore(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoRemoveIgnore(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoCount(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoDelete(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoLaunch(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoEnd(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoStop(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoFlush(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoFocus(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoQuiet(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoGoto(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoMark(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoOff(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoReturn(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoCompare(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoPopup(const std::string& line, const SCRIPT_FIELDS& f);
	bool DoWait(const std::string& line, const SCRIPT_FIELDS& f);
	bool WaitForConnection(const std::string& line, const SCRIPT_FIELDS& f);
	bool ListLine(bool window, const std::string& line, const SCRIPT_FIELDS& f);
	void ListCommand(bool window, const SCRIPT_FIELDS& f);
	bool FileCompare(const SCRIPT_FIELDS& f, bool negated);
	void SkipBlock();
	void Mark(const std::string& label);
	void GotoLabel(const std::string& label);
	bool ScanForLabel(const std::string& label, MARK& found);
	void StopScript();
	void Stop();
	[[noreturn]] void ScriptError();

	bool Validate(const std::string& text);
	bool Observe(const std::string& text);
	void WindowSeen(bool report);
	void MenuSeen(bool report);
	void ListSeen(bool window, bool report);
	void Satisfy();
	int FindIgnore(const std::string& text) const;
	void RemoveIgnore(const std::string& text);

	void Step();
	bool Argument(std::string& arg);
	void Inject(uint32_t code);
	void PressNamedKey(const std::string& arg);
	void AltKeys(uint32_t key, uint32_t second, uint32_t third);

	void ArmWaitLimit();
	void WaitLimit();
	void RearmWatchdog();
	void Watchdog();
	void Write(const std::string& text);
	void Record(const std::string& line);
	void FlushTyped();
	void Flush();

	TESTER_HOST& host_;
	bool active_ = false;
	bool opened_ = false;
	bool recording_ = false;
	bool stepArmed_ = false;
	bool quiet_ = false;
	bool ended_ = false; // an exit or a script error: nothing runs any more
	int lineNumber_ = 0;
	std::string currentLine_;
	int64_t lastTextClock_ = 0;
	int64_t returnPosition_ = 0;
	int returnLine_ = 0;
	std::ifstream script_;
	std::FILE* log_ = nullptr;
	std::string workingCopy_;
	std::string startError_;
	std::vector<IGNORE_ENTRY> ignoreList_;
	std::vector<MARK> marks_;
	std::vector<WATCH_LIST> windowLists_;
	std::vector<WATCH_LIST> menuLists_;
	int watchdogLine_ = 0;
	int stepDelayMs_ = 0; // the delay of the pending step timer
	int limitLine_ = 0;   // the line the wait limit is armed for; 0 when none
	int failures_ = 0;
	// Recorder
	bool recordBusy_ = false;
	char pendingAlt_ = 0;
	int mouseX_ = 0, mouseY_ = 0;
	std::string typed_; // characters typed since the last recorded line
};
