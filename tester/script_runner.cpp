#include "tester/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <strings.h>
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

bool SCRIPT_RUNNER::Filtered(const std::string& line, const SCRIPT_FIELDS& f, bool bangAllowed) const
{
	if(f.f1.empty() || f.f1[0] == 'w')
		return false;
	return !(bangAllowed && line.size() > 1 && line[1] == '!');
}

bool SCRIPT_RUNNER::Command(const std::string& line, const SCRIPT_FIELDS& f)
{
	const char c = UpperAt(line, 0), c2 = UpperAt(line, 1);
	auto echo = [&] { Write(line + "\n"); };
	auto require = [&](const std::string& field) {
		if(field.empty())
			ScriptError();
	};
	auto input = [&] {
		require(f.f2);
		if(Filtered(line, f, true))
			return true;
		if(!stepArmed_) {
			stepArmed_ = true;
			stepDelayMs_ = 1;
			host_.Arm(kStepTimer, 1, false);
		}
		return false;
	};
	switch(c) {
	case 'A':
		require(f.f2);
		require(f.f3);
		if(int ms = ScriptInt(f.f2))
			host_.Arm(kAwaitTimer, ms, false);
		return false;
	case 'B':
		echo();
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		ignoreList_.push_back({1, 0, f.f2});
		return true;
	case 'C': {
		if(c2 != 'O')
			return input();
		if(f.f1.empty() || f.f2.empty()) {
			echo();
			ScriptError();
		}
		int at = FindIgnore(f.f2);
		if(at < 0) {
			Write("<<<<< Following Count parameter must first be ignored \"" + f.f2 + "\"\n");
			ScriptError();
		}
		if(ignoreList_[at].count >= ScriptInt(f.f1)) {
			echo();
			return true;
		}
		return false;
	}
	case 'D': {
		echo();
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		std::string path = TrimPathQuotes(f.f2);
		require(path);
		DeletePath(path);
		return true;
	}
	case 'E': {
		echo();
		if(Filtered(line, f, false))
			return true;
		require(f.f2);
		const bool exitWord = line.size() >= 5 && c2 == 'X' && UpperAt(line, 2) == 'I' && UpperAt(line, 3) == 'T';
		if(!exitWord) {
			StopScript();
			return false;
		}
		if(line.size() >= 7 && UpperAt(line, 4) == 'I' && UpperAt(line, 5) == 'N') {
			const int seconds = ScriptInt(f.f2);
			if(seconds < 0 || seconds > kMaxExitInSeconds) {
				Write("<<<<< EXITIN seconds must be 0 to " + std::to_string(kMaxExitInSeconds) + "\n");
				ScriptError();
			}
			host_.Arm(kExitTimer, seconds * 1000, false);
			return false;
		}
		ended_ = true;
		Flush();
		host_.Exit(ExitCode(ScriptInt(f.f2)));
		throw ABORT{};
	}
	case 'F':
		echo();
		if(c2 == 'L')
			Flush();
		else
			host_.FocusMainWindow();
		return true;
	case 'G':
		echo();
		if(Filtered(line, f, false))
			return true;
		require(f.f2);
		GotoLabel(f.f2);
		return true;
	case 'H':
	case 'K': return input();
	case 'I':
		if(c2 == 'F') {
			require(f.f1);
			require(f.f2);
			require(f.f3);
			if(int ms = ScriptInt(f.f1))
				host_.Arm(kConditionTimer, ms, false);
			return false;
		}
		echo();
		if(f.f2.empty())
			return false; // the next drawn text becomes an ignore entry
		if(Filtered(line, f, true))
			return true;
		if(int at = FindIgnore(f.f2); at >= 0) {
			if(!quiet_)
				Write("#\tReseting ignored \"" + f.f2 + "\"\n");
			ignoreList_[at].mode = 0;
			ignoreList_[at].count = 0;
		}
		else
			ignoreList_.push_back({0, 0, f.f2});
		return true;
	case 'L': {
		echo();
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		std::string command = TrimPathQuotes(f.f2);
		require(command);
		if(host_.StartProcess(command) == 0)
			Write("Program \"" + command + "\" fail to launch\n");
		Flush();
		return true;
	}
	case 'M':
		if(c2 != 'A')
			return input();
		require(f.f1);
		Mark(f.f1);
		return true;
	case 'O':
		echo();
		if(c2 == 'F' && UpperAt(line, 2) == 'F' && !Filtered(line, f, false))
			SkipBlock();
		return true;
	case 'P':
		if(c2 != 'O')
			return input();
		echo();
		if(Filtered(line, f, false))
			return true;
		ListCommand(false, f);
		return currentLine_.empty();
	case 'Q':
		echo();
		quiet_ = !f.f1.empty();
		return true;
	case 'R':
		echo();
		if(c2 == 'E' && UpperAt(line, 2) == 'T') {
			if(Filtered(line, f, false))
				return true;
			require(f.f2);
			if(int ms = ScriptInt(f.f2))
				host_.Arm(kReturnTimer, ms, true);
			else
				host_.Cancel(kReturnTimer);
			returnPosition_ = script_.tellg();
			returnLine_ = lineNumber_;
			return true;
		}
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		RemoveIgnore(f.f2);
		return true;
	case 'S':
		echo();
		StopScript();
		host_.Cancel(kWatchdogTimer);
		return false;
	case 'T':
	case 'U':
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		return false;
	case 'V':
		echo();
		if(Filtered(line, f, false))
			return true;
		return FileCompare(f, f.bang);
	case 'W':
		echo();
		if(UpperAt(line, 4) == 'I' && UpperAt(line, 5) == 'P') {
			if(Filtered(line, f, false))
				return true;
			require(f.f2);
			if(!WaitConnect(f.f2, ScriptInt(f.f3), kWaitConnectLimitMs)) {
				Write("<<<<< Connection to \"" + f.f2 + "\" port " + std::to_string(ScriptInt(f.f3)) +
				      " not made in time\n");
				ScriptError();
			}
			return true;
		}
		if(c2 == 'I') {
			if(Filtered(line, f, false))
				return true;
			ListCommand(true, f);
			return currentLine_.empty();
		}
		if(Filtered(line, f, true))
			return true;
		require(f.f2);
		if(stepArmed_)
			host_.Cancel(kStepTimer);
		else
			stepArmed_ = true;
		stepDelayMs_ = ScriptInt(f.f2);
		host_.Arm(kStepTimer, stepDelayMs_, false);
		return true;
	default: // J, N and the other letters do nothing
		echo();
		return true;
	}
}

void SCRIPT_RUNNER::ListCommand(bool window, const SCRIPT_FIELDS& f)
{
	if(f.f2.empty())
		return; // stands still on this line
	std::vector<WATCH_LIST>& lists = window ? windowLists_ : menuLists_;
	auto it = std::find_if(lists.rbegin(), lists.rend(),
	                       [&](const WATCH_LIST& l) { return strcasecmp(l.name.c_str(), f.f2.c_str()) == 0; });
	WATCH_LIST* list;
	if(it == lists.rend()) {
		lists.push_back({f.f2, false, {}});
		list = &lists.back();
	}
	else
		list = &*it;
	auto is = [&](const char* word) { return strcasecmp(f.f3.c_str(), word) == 0; };
	if(window && (is("label") || is("data") || is("tmp")))
		list->items.push_back({is("label") ? 2 : is("data") ? 3 : 4, 0, f.f4});
	else if(!window && is("item"))
		list->items.push_back({0, 0, f.f4});
	else if(window && is("del")) {
		for(size_t i = list->items.size(); i-- > 0;)
			if(list->items[i].text == f.f4) {
				list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(i));
				break;
			}
	}
	else if(is("open")) {
		list->open = true;
		for(WATCH_ITEM& item : list->items)
			item.count = 0;
	}
	else if(is("close")) {
		list->open = false;
		if(window)
			std::erase_if(list->items, [](const WATCH_ITEM& i) { return i.kind == 4; });
		for(WATCH_ITEM& item : list->items)
			item.count = 0;
	}
	else if(is("seen")) {
		bool all =
		    std::all_of(list->items.begin(), list->items.end(), [](const WATCH_ITEM& i) { return i.count != 0; });
		if(window && all)
			currentLine_.clear();
		else
			list->open = true;
	}
	else if(is("end"))
		lists.erase(lists.begin() + (list - lists.data()));
	else
		ScriptError();
	if(!is("seen"))
		currentLine_.clear();
}

bool SCRIPT_RUNNER::FileCompare(const SCRIPT_FIELDS& f, bool negated)
{
	std::string a = TrimPathQuotes(f.f2), b = TrimPathQuotes(f.f3);
	if(a.empty() || b.empty())
		ScriptError();
	std::error_code ec;
	for(const std::string& name : {a, b})
		if(!fs::exists(name, ec)) {
			Write(">>>>> File compare File \"" + name + "\" does not exist line " + std::to_string(lineNumber_) + "\n");
			Flush();
			failures_++;
			return false;
		}
	if(CompareFiles(a, b) != negated) {
		currentLine_.clear();
		return true;
	}
	Write(">>>>> File compare Text failed on line " + std::to_string(lineNumber_) + "\n");
	Flush();
	failures_++;
	return false;
}

void SCRIPT_RUNNER::SkipBlock()
{
	std::string line;
	while(ReadLine(line)) {
		lineNumber_++;
		Write(line + "\n");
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
			if(it->position == position)
				return;
			Write("<<<<< Mark lable duplicated");
			ScriptError();
		}
	marks_.push_back({position, lineNumber_, label});
}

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
