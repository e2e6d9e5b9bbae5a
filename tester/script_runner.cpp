/*
 * Drives a test script as a sequence of waits. ReadLines runs commands until one has to wait; that
 * line stays in currentLine_, and a later drawn text or timer settles it and calls RunScript
 * again. An empty currentLine_ after RunScript means the script is over, and recording_ turns on.
 * Open has to succeed before Start does anything. Start, Expired and OnText work inside Guarded,
 * where a script error ends as a caught ABORT with ended_ set.
 */
#include "tester/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "tester/script_files.h"

namespace fs = std::filesystem;

SCRIPT_RUNNER::SCRIPT_RUNNER(TESTER_HOST& host) : host_(host) {}

SCRIPT_RUNNER::~SCRIPT_RUNNER()
{
	Close();
}

bool SCRIPT_RUNNER::Open(const std::string& scriptPath, const std::string& logPath, const std::string& workingCopy)
{
	active_ = false;
	opened_ = true;
	std::error_code ec;
	const bool exists = fs::is_regular_file(scriptPath, ec);
	// Compared as files, not by name: "./TestLog", a hard link or a symbolic one is the same.
	const bool isLog = exists && SameFile(scriptPath, logPath);
	const bool isCopy = exists && SameFile(scriptPath, workingCopy);
	if(!isLog) {
		const int fd = CreateReplacing(logPath);
		log_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
		if(fd >= 0 && !log_)
			close(fd);
	}
	if(!exists)
		startError_ = "<<<<< Test script \"" + scriptPath + "\" does not exist\n";
	else if(isLog || isCopy)
		startError_ = "<<<<< Test script \"" + scriptPath + "\" is the " + (isLog ? "result log" : "working copy") +
		              " of the run; give the script another name\n";
	if(!startError_.empty()) {
		Write(startError_);
		Flush();
		ended_ = true;
		return false;
	}
	// Set only after the checks above: Close deletes the file named here, which would be the
	// script itself when the two are one.
	workingCopy_ = workingCopy;
	if(CopyReplacing(scriptPath, workingCopy))
		script_.open(workingCopy, std::ios::binary);
	lineNumber_ = 0;
	return true;
}

void SCRIPT_RUNNER::Start()
{
	if(!opened_ || ended_)
		return;
	active_ = true;
	lastTextClock_ = host_.ClockMs();
	Guarded([&] {
		RunScript();
		recording_ = currentLine_.empty();
		Step();
	});
}

// May run twice, as the destructor calls it again, so each step tests its own state first. Logging
// has to be finished before fclose, since Write drops text once log_ is null.
void SCRIPT_RUNNER::Close()
{
	Stop();
	FlushTyped();
	if(script_.is_open())
		script_.close();
	if(!workingCopy_.empty()) {
		std::error_code ec;
		fs::remove(workingCopy_, ec);
		workingCopy_.clear();
	}
	if(log_) {
		std::fclose(log_);
		log_ = nullptr;
	}
	active_ = false;
}

int SCRIPT_RUNNER::ExitCode(int code) const
{
	return code == 0 && failures_ > 0 ? 1 : code;
}

void SCRIPT_RUNNER::Guarded(const std::function<void()>& f)
{
	if(ended_)
		return;
	try {
		f();
	}
	catch(const ABORT&) {
	}
}

void SCRIPT_RUNNER::Write(const std::string& text)
{
	if(log_)
		std::fwrite(text.data(), 1, text.size(), log_);
}

void SCRIPT_RUNNER::Flush()
{
	if(log_)
		std::fflush(log_);
}

// The flush comes before Abort because the host may end the process there without writing out
// stdio buffers. ended_ is set before the throw so that Guarded turns away later events.
void SCRIPT_RUNNER::ScriptError()
{
	Write("<<<<< Script Error on line " + std::to_string(lineNumber_));
	Flush();
	ended_ = true;
	host_.Abort(-1);
	throw ABORT{};
}

void SCRIPT_RUNNER::Stop()
{
	if(stepArmed_)
		host_.Cancel(kStepTimer);
	for(TESTER_TIMER t : {kWatchdogTimer, kConditionTimer, kReturnTimer, kExitTimer, kLimitTimer})
		host_.Cancel(t);
	stepArmed_ = false;
	limitLine_ = 0;
}

void SCRIPT_RUNNER::StopScript()
{
	currentLine_.clear();
	script_.close();
	Stop();
}

void SCRIPT_RUNNER::RearmWatchdog()
{
	host_.Cancel(kWatchdogTimer);
	host_.Arm(kWatchdogTimer, 10000, false);
}

void SCRIPT_RUNNER::Watchdog()
{
	if(lineNumber_ == watchdogLine_)
		return;
	watchdogLine_ = lineNumber_;
	Write("#####\tTimedout waiting on line " + std::to_string(lineNumber_) + " - \"" + currentLine_ + "\"\n");
	Flush();
	WindowSeen(true);
	MenuSeen(true);
}

void SCRIPT_RUNNER::ArmWaitLimit()
{
	if(currentLine_.empty()) {
		host_.Cancel(kLimitTimer);
		limitLine_ = 0;
		return;
	}
	// The delay the line sets itself comes on top of the limit.
	const SCRIPT_FIELDS f = SplitLine(currentLine_);
	const char c = UpperAt(currentLine_, 0), c2 = UpperAt(currentLine_, 1);
	int64_t own = 0;
	if(c == 'A')
		own = ScriptInt(f.f2);
	else if(c == 'I' && c2 == 'F')
		own = ScriptInt(f.f1);
	else if(c == 'E')
		own = int64_t{ScriptInt(f.f2)} * 1000;
	else if(stepArmed_)
		own = stepDelayMs_;
	// An A line with 5000 in F2 gets 5000 + 60000 = 65000 ms. Negative delays count as 0 and long
	// ones as one day, so the sum fits the timer's int.
	own = std::clamp<int64_t>(own, 0, int64_t{24} * 3600 * 1000);
	limitLine_ = lineNumber_;
	host_.Arm(kLimitTimer, static_cast<int>(std::min<int64_t>(own + kWaitLimitMs, std::numeric_limits<int>::max())),
	          false);
}

void SCRIPT_RUNNER::WaitLimit()
{
	if(currentLine_.empty() || recording_ || lineNumber_ != limitLine_)
		return;
	Write(">>>>> Waited too long on line " + std::to_string(lineNumber_) + " - \"" + currentLine_ + "\"\n");
	Flush();
	failures_++;
	ended_ = true;
	Stop();
	host_.Exit(-1);
}

void SCRIPT_RUNNER::Expired(TESTER_TIMER timer)
{
	Guarded([&] {
		// A case that breaks gives up the wait and reads on below the switch; one that returns
		// does not.
		switch(timer) {
		case kStepTimer: Step(); return;
		case kWatchdogTimer: Watchdog(); return;
		case kLimitTimer: WaitLimit(); return;
		case kExitTimer:
			ended_ = true;
			host_.Exit(-1);
			return;
		case kAwaitTimer:
			if(UpperAt(currentLine_, 0) != 'A')
				return;
			if(!quiet_)
				Write("#\tAfter timeout, continuing on\n");
			Flush();
			break;
		case kConditionTimer: {
			if(UpperAt(currentLine_, 0) != 'I')
				return;
			Write(currentLine_ + "\n");
			// At the timeout If! jumps to its F3 label, while a plain If goes on with the line
			// after it.
			if(currentLine_.size() > 2 && currentLine_[2] == '!') {
				std::string label = SplitLine(currentLine_).f3;
				GotoLabel(label);
				if(!quiet_)
					Write("#\tTimed out, branched to label \"" + label + "\" line " + std::to_string(lineNumber_) +
					      "\n");
			}
			Flush();
			break;
		}
		case kReturnTimer:
			if(!script_.is_open())
				return;
			script_.clear();
			script_.seekg(returnPosition_);
			lineNumber_ = returnLine_;
			if(!quiet_)
				Write("#\tReturn timeout, branched to line " + std::to_string(lineNumber_) + "\n");
			Flush();
			break;
		default: return;
		}
		RunScript();
		recording_ = currentLine_.empty();
	});
}

bool SCRIPT_RUNNER::ReadLine(std::string& line)
{
	if(!script_.is_open() || !std::getline(script_, line))
		return false;
	if(!line.empty() && line.back() == '\r')
		line.pop_back();
	return true;
}

void SCRIPT_RUNNER::ScriptEnded()
{
	recording_ = true;
	currentLine_.clear();
	host_.Cancel(kWatchdogTimer);
	script_.close();
}

void SCRIPT_RUNNER::RunScript()
{
	ReadLines();
	ArmWaitLimit();
}

void SCRIPT_RUNNER::ReadLines()
{
	for(;;) {
		std::string line;
		if(!ReadLine(line)) {
			ScriptEnded();
			return;
		}
		lineNumber_++;
		currentLine_ = line;
		if(line.empty()) {
			Write("\n");
			continue;
		}
		char c = UpperAt(line, 0);
		if(c < 'A' || c > 'W') {
			Write(line + "\n"); // a comment
			continue;
		}
		if(!Command(line, SplitLine(line)))
			return;
	}
}

void SCRIPT_RUNNER::SkipBlock()
{
	std::string line;
	while(ReadLine(line)) {
		lineNumber_++;
		Write(line + "\n");
		// The block ends at "On" in upper or lower case: alone, followed by a tab, or with w as
		// the fourth character. "Only" fails both tests with its 'l' and 'y' and is skipped like
		// other lines.
		if(line.size() >= 2 && UpperAt(line, 0) == 'O' && UpperAt(line, 1) == 'N' &&
		   (line.size() < 4 || static_cast<unsigned char>(line[2]) < 10 || line[3] == 'w'))
			return;
	}
}

void SCRIPT_RUNNER::Mark(const std::string& label)
{
	const int64_t position = script_.tellg();
	for(auto it = marks_.rbegin(); it != marks_.rend(); ++it)
		if(it->label == label) {
			// The same position means the same Ma line, met again or already stored by
			// ScanForLabel; only a second line with that label is an error.
			if(it->position == position)
				return;
			Write("<<<<< Mark lable duplicated");
			ScriptError();
		}
	marks_.push_back({position, lineNumber_, label});
}

// Reads ahead from the current position and stores each new label it passes, then puts the stream
// back. lineNumber_ is left alone, as the lines are only looked at.
bool SCRIPT_RUNNER::ScanForLabel(const std::string& label, MARK& found)
{
	const std::streampos back = script_.tellg();
	int number = lineNumber_;
	bool ok = false;
	std::string line;
	while(ReadLine(line)) {
		number++;
		if(line.size() < 3 || UpperAt(line, 0) != 'M' || UpperAt(line, 1) != 'A')
			continue;
		std::string name = SplitLine(line).f1;
		if(std::none_of(marks_.begin(), marks_.end(), [&](const MARK& m) { return m.label == name; }))
			marks_.push_back({static_cast<int64_t>(script_.tellg()), number, name});
		if(name == label) {
			// GotoLabel scans only for a label not yet in marks_, so the entry just pushed is the
			// one sought.
			found = marks_.back();
			ok = true;
			break;
		}
	}
	script_.clear();
	script_.seekg(back);
	return ok;
}

void SCRIPT_RUNNER::GotoLabel(const std::string& label)
{
	MARK mark;
	auto it = std::find_if(marks_.rbegin(), marks_.rend(), [&](const MARK& m) { return m.label == label; });
	bool found = it != marks_.rend();
	if(found)
		mark = *it;
	else
		found = ScanForLabel(label, mark);
	if(!found) {
		Write("<<<<< If label not found");
		ScriptError();
	}
	script_.clear();
	script_.seekg(mark.position);
	lineNumber_ = mark.line;
}
