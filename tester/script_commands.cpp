// The script's command words: a table from each word to the handler that runs its line.

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "tester/script_files.h"
#include "tester/script_runner.h"

namespace fs = std::filesystem;

namespace {

// True when `line` begins with `word` (upper case), letters compared without case.
bool Begins(const std::string& line, const char* word)
{
	for(size_t i = 0; word[i]; i++)
		if(UpperAt(line, i) != word[i])
			return false;
	return true;
}

} // namespace

bool SCRIPT_RUNNER::Command(const std::string& line, const SCRIPT_FIELDS& f)
{
	struct COMMAND {
		const char* word;
		HANDLER handler;
	};
	// The first word the line begins with picks the handler: a longer word comes before a
	// shorter one it begins with.
	static constexpr COMMAND kCommands[] = {
	    {"A", &SCRIPT_RUNNER::DoAwait},        {"B", &SCRIPT_RUNNER::DoIgnoreBegins}, {"CO", &SCRIPT_RUNNER::DoCount},
	    {"C", &SCRIPT_RUNNER::DoInput},        {"D", &SCRIPT_RUNNER::DoDelete},       {"E", &SCRIPT_RUNNER::DoEnd},
	    {"FL", &SCRIPT_RUNNER::DoFlush},       {"F", &SCRIPT_RUNNER::DoFocus},        {"G", &SCRIPT_RUNNER::DoGoto},
	    {"H", &SCRIPT_RUNNER::DoInput},        {"IF", &SCRIPT_RUNNER::DoIf},          {"I", &SCRIPT_RUNNER::DoIgnore},
	    {"K", &SCRIPT_RUNNER::DoInput},        {"L", &SCRIPT_RUNNER::DoLaunch},       {"MA", &SCRIPT_RUNNER::DoMark},
	    {"M", &SCRIPT_RUNNER::DoInput},        {"OFF", &SCRIPT_RUNNER::DoOff},        {"PO", &SCRIPT_RUNNER::DoPopup},
	    {"P", &SCRIPT_RUNNER::DoInput},        {"Q", &SCRIPT_RUNNER::DoQuiet},        {"RET", &SCRIPT_RUNNER::DoReturn},
	    {"R", &SCRIPT_RUNNER::DoRemoveIgnore}, {"S", &SCRIPT_RUNNER::DoStop},         {"T", &SCRIPT_RUNNER::DoType},
	    {"U", &SCRIPT_RUNNER::DoType},         {"V", &SCRIPT_RUNNER::DoCompare},      {"W", &SCRIPT_RUNNER::DoWait},
	};
	// Only the opening letters count: "COUNT" stops at CO before C is tried, while "REMOVE" fails
	// RET and falls through to R.
	const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
	                              [&](const COMMAND& c) { return Begins(line, c.word); });
	// J, N, O and the other letters do nothing
	return (this->*(it != std::end(kCommands) ? it->handler : &SCRIPT_RUNNER::DoEcho))(line, f);
}

// True means the line is to be skipped. An empty f1 or one starting with a small w lets it run;
// other text there skips it, unless the command accepts a bang: with f1 "x", K is skipped but K!
// runs.
bool SCRIPT_RUNNER::Filtered(const std::string& line, const SCRIPT_FIELDS& f, bool bangAllowed) const
{
	if(f.f1.empty() || f.f1[0] == 'w')
		return false;
	return !(bangAllowed && line.size() > 1 && line[1] == '!');
}

void SCRIPT_RUNNER::Echo(const std::string& line)
{
	Write(line + "\n");
}

// Callers use the field straight afterwards, so they depend on ScriptError not returning.
void SCRIPT_RUNNER::Require(const std::string& field)
{
	if(field.empty())
		ScriptError();
}

bool SCRIPT_RUNNER::DoEcho(const std::string& line, const SCRIPT_FIELDS&)
{
	Echo(line);
	return true;
}

// Injects nothing itself: it arms the step timer and leaves the line current for Step, which also
// writes it to the log. That is why there is no Echo here.
bool SCRIPT_RUNNER::DoInput(const std::string& line, const SCRIPT_FIELDS& f)
{
	Require(f.f2);
	if(Filtered(line, f, true))
		return true;
	// A delay line may have armed the timer already; its delay then stands. Otherwise the input
	// follows after 1 ms.
	if(!stepArmed_) {
		stepArmed_ = true;
		stepDelayMs_ = 1;
		host_.Arm(kStepTimer, 1, false);
	}
	return false;
}

// The filter is asked before f2 is required, so a skipped line may lack its text, unlike in
// DoInput.
bool SCRIPT_RUNNER::DoType(const std::string& line, const SCRIPT_FIELDS& f)
{
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	return false;
}

bool SCRIPT_RUNNER::DoAwait(const std::string&, const SCRIPT_FIELDS& f)
{
	Require(f.f2);
	Require(f.f3);
	// A time of 0 arms no timer, so kAwaitTimer then sets no bound on the wait.
	if(int ms = ScriptInt(f.f2))
		host_.Arm(kAwaitTimer, ms, false);
	return false;
}

// f1 holds a time here, not a filter, so Filtered is not asked.
bool SCRIPT_RUNNER::DoIf(const std::string&, const SCRIPT_FIELDS& f)
{
	Require(f.f1);
	Require(f.f2);
	Require(f.f3);
	if(int ms = ScriptInt(f.f1))
		host_.Arm(kConditionTimer, ms, false);
	return false;
}

bool SCRIPT_RUNNER::DoIgnoreBegins(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	// Mode 1 sets these entries apart from the mode 0 ones of DoIgnore. No search for an equal
	// text is made, so repeating the line adds a second entry.
	ignoreList_.push_back({1, 0, f.f2});
	return true;
}

bool SCRIPT_RUNNER::DoIgnore(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	// Tested before the filter, so a line without text waits whatever f1 holds.
	if(f.f2.empty())
		return false; // the next drawn text becomes an ignore entry
	if(Filtered(line, f, true))
		return true;
	// A known text is reset instead of added twice, so a later count starts from 0 again. An entry
	// made by DoIgnoreBegins also turns into mode 0.
	if(int at = FindIgnore(f.f2); at >= 0) {
		if(!quiet_)
			Write("#\tReseting ignored \"" + f.f2 + "\"\n");
		ignoreList_[at].mode = 0;
		ignoreList_[at].count = 0;
	}
	else
		ignoreList_.push_back({0, 0, f.f2});
	return true;
}

bool SCRIPT_RUNNER::DoRemoveIgnore(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	RemoveIgnore(f.f2);
	return true;
}

// f1 is the count to reach, so this command cannot be filtered. The text must have an ignore entry
// already, since that entry holds the counter.
bool SCRIPT_RUNNER::DoCount(const std::string& line, const SCRIPT_FIELDS& f)
{
	if(f.f1.empty() || f.f2.empty()) {
		Echo(line);
		ScriptError();
	}
	int at = FindIgnore(f.f2);
	if(at < 0) {
		Write("<<<<< Following Count parameter must first be ignored \"" + f.f2 + "\"\n");
		ScriptError();
	}
	// The line is echoed only once the count is reached: with f1 "3", a count of 2 returns false
	// silently and 3 writes the line and goes on.
	if(ignoreList_[at].count >= ScriptInt(f.f1)) {
		Echo(line);
		return true;
	}
	return false;
}

bool SCRIPT_RUNNER::DoDelete(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	std::string path = TrimPathQuotes(f.f2);
	// Checked again after trimming, so that a field which trims to nothing does not reach
	// DeletePath as an empty path.
	Require(path);
	DeletePath(path);
	return true;
}

bool SCRIPT_RUNNER::DoLaunch(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	std::string command = TrimPathQuotes(f.f2);
	Require(command);
	// A failed start is only reported; the script carries on.
	if(host_.StartProcess(command) == 0)
		Write("Program \"" + command + "\" fail to launch\n");
	Flush();
	return true;
}

// Serves three endings: EXIT leaves the program now, EXITIN leaves it after some seconds, and
// other E words just stop the script.
bool SCRIPT_RUNNER::DoEnd(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, false))
		return true;
	Require(f.f2);
	const bool exitWord = line.size() >= 5 && Begins(line, "EXIT");
	if(!exitWord) {
		StopScript();
		return false;
	}
	// EXITIN also begins with EXIT, so it has to be told apart before the immediate exit below.
	if(line.size() >= 7 && Begins(line, "EXITIN")) {
		const int seconds = ScriptInt(f.f2);
		// The range is checked before the seconds are multiplied into milliseconds.
		if(seconds < 0 || seconds > kMaxExitInSeconds) {
			Write("<<<<< EXITIN seconds must be 0 to " + std::to_string(kMaxExitInSeconds) + "\n");
			ScriptError();
		}
		host_.Arm(kExitTimer, seconds * 1000, false);
		return false;
	}
	// Set before leaving, so that RecordKey and RecordMouse ignore input still arriving while the
	// event loop winds down.
	ended_ = true;
	Flush();
	host_.Exit(ExitCode(ScriptInt(f.f2)));
	// Exit only ends the event loop and returns; the throw unwinds the runner so this call does
	// not carry on with the script.
	throw ABORT{};
}

// Takes no filter, and unlike the plain end in DoEnd it also cancels the watchdog.
bool SCRIPT_RUNNER::DoStop(const std::string& line, const SCRIPT_FIELDS&)
{
	Echo(line);
	StopScript();
	host_.Cancel(kWatchdogTimer);
	return false;
}

bool SCRIPT_RUNNER::DoFlush(const std::string& line, const SCRIPT_FIELDS&)
{
	Echo(line);
	Flush();
	return true;
}

bool SCRIPT_RUNNER::DoFocus(const std::string& line, const SCRIPT_FIELDS&)
{
	Echo(line);
	host_.FocusMainWindow();
	return true;
}

bool SCRIPT_RUNNER::DoQuiet(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	// f1 is the switch here: some text turns quiet on, an empty field turns it off.
	quiet_ = !f.f1.empty();
	return true;
}

bool SCRIPT_RUNNER::DoGoto(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, false))
		return true;
	Require(f.f2);
	GotoLabel(f.f2);
	return true;
}

// The label stands in f1, where other commands keep their filter, and the line is not echoed.
bool SCRIPT_RUNNER::DoMark(const std::string&, const SCRIPT_FIELDS& f)
{
	Require(f.f1);
	Mark(f.f1);
	return true;
}

bool SCRIPT_RUNNER::DoOff(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	// A filtered line leaves the block in force, so its lines run.
	if(!Filtered(line, f, false))
		SkipBlock();
	return true;
}

bool SCRIPT_RUNNER::DoReturn(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(Filtered(line, f, false))
		return true;
	Require(f.f2);
	// The timer repeats until a later line gives 0. The position below is saved in both cases.
	if(int ms = ScriptInt(f.f2))
		host_.Arm(kReturnTimer, ms, true);
	else
		host_.Cancel(kReturnTimer);
	// Position and line number are saved as a pair; restoring one without the other would make
	// messages name the wrong line.
	returnPosition_ = script_.tellg();
	returnLine_ = lineNumber_;
	return true;
}

bool SCRIPT_RUNNER::DoCompare(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	// The bang means "must differ" in this command, so it cannot also lift the filter.
	if(Filtered(line, f, false))
		return true;
	return FileCompare(f, f.bang);
}

bool SCRIPT_RUNNER::DoPopup(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	return ListLine(false, line, f);
}

// WAITIP (told by its letters 5 and 6), a window list, or the delay before input lines.
bool SCRIPT_RUNNER::DoWait(const std::string& line, const SCRIPT_FIELDS& f)
{
	Echo(line);
	if(UpperAt(line, 4) == 'I' && UpperAt(line, 5) == 'P')
		return WaitForConnection(line, f);
	// One letter is enough: WAIT and WAITIP have an A here.
	if(UpperAt(line, 1) == 'I')
		return ListLine(true, line, f);
	if(Filtered(line, f, true))
		return true;
	Require(f.f2);
	// The flag stays set either way, which makes DoInput keep this delay for the next input line
	// instead of arming its own 1 ms.
	if(stepArmed_)
		host_.Cancel(kStepTimer);
	else
		stepArmed_ = true;
	stepDelayMs_ = ScriptInt(f.f2);
	host_.Arm(kStepTimer, stepDelayMs_, false);
	return true;
}

bool SCRIPT_RUNNER::WaitForConnection(const std::string& line, const SCRIPT_FIELDS& f)
{
	if(Filtered(line, f, false))
		return true;
	Require(f.f2);
	// Blocks the calling thread until the connection is made or the limit has passed.
	if(!WaitConnect(f.f2, ScriptInt(f.f3), kWaitConnectLimitMs)) {
		Write("<<<<< Connection to \"" + f.f2 + "\" port " + std::to_string(ScriptInt(f.f3)) + " not made in time\n");
		ScriptError();
	}
	return true;
}

bool SCRIPT_RUNNER::ListLine(bool window, const std::string& line, const SCRIPT_FIELDS& f)
{
	if(Filtered(line, f, false))
		return true;
	ListCommand(window, f);
	// ListCommand empties the current line when it is done with it; a line left standing gives
	// false.
	return currentLine_.empty();
}

void SCRIPT_RUNNER::ListCommand(bool window, const SCRIPT_FIELDS& f)
{
	if(f.f2.empty())
		return; // stands still on this line
	std::vector<WATCH_LIST>& lists = window ? windowLists_ : menuLists_;
	// Searched from the back, so of several lists with one name the newest is used. Names are
	// compared without case.
	auto it = std::find_if(lists.rbegin(), lists.rend(),
	                       [&](const WATCH_LIST& l) { return strcasecmp(l.name.c_str(), f.f2.c_str()) == 0; });
	WATCH_LIST* list;
	if(it == lists.rend()) {
		// An unknown name creates its list whatever word follows, so "open" or "seen" may come
		// first. The pointer stays valid because nothing is added to the vector after this.
		lists.push_back({f.f2, false, {}});
		list = &lists.back();
	}
	else
		list = &*it;
	auto is = [&](const char* word) { return strcasecmp(f.f3.c_str(), word) == 0; };
	// Kinds 2, 3 and 4 are label, data and tmp; menu items use 0.
	if(window && (is("label") || is("data") || is("tmp")))
		list->items.push_back({is("label") ? 2 : is("data") ? 3 : 4, 0, f.f4});
	else if(!window && is("item"))
		list->items.push_back({0, 0, f.f4});
	else if(window && is("del")) {
		// Removes one entry, the last whose text matches exactly; earlier duplicates stay.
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
		// Temporary items go when the window closes, while labels and data stay for its next
		// opening with their counts back at 0.
		if(window)
			std::erase_if(list->items, [](const WATCH_ITEM& i) { return i.kind == 4; });
		for(WATCH_ITEM& item : list->items)
			item.count = 0;
	}
	else if(is("seen")) {
		// True for an empty list too, so "seen" on a window without items is met at once.
		bool all =
		    std::all_of(list->items.begin(), list->items.end(), [](const WATCH_ITEM& i) { return i.count != 0; });
		// A window list with an uncounted item is opened and the line stands. A menu list stands
		// here even when each item has been counted.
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
			// A missing file is a failure even for a negated compare.
			Write(">>>>> File compare File \"" + name + "\" does not exist line " + std::to_string(lineNumber_) + "\n");
			Flush();
			failures_++;
			return false;
		}
	// Passes for equal files without the bang, or for unequal ones with it.
	if(CompareFiles(a, b) != negated) {
		currentLine_.clear();
		return true;
	}
	Write(">>>>> File compare Text failed on line " + std::to_string(lineNumber_) + "\n");
	Flush();
	failures_++;
	return false;
}
