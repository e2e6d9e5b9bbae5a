// Checking the drawn texts against the waiting script line, the window and menu lists and
// the ignore list.

#include "tester/script_runner.h"

#include <strings.h>

// While recording, texts become new T lines. Otherwise Validate judges the text against the
// waiting line, and an emptied currentLine_ is the sign that the script may read on. A failed
// check leaves the watchdog and lastTextClock_ as they were.
void SCRIPT_RUNNER::OnText(const std::string& text)
{
	if(!active_)
		return;
	Guarded([&] {
		if(recording_) {
			Record("T\t\t\"" + text + "\"");
			return;
		}
		if(!text.empty() && Validate(text)) {
			RearmWatchdog();
			const int64_t now = host_.ClockMs();
			if(now - lastTextClock_ > 1000) {
				if(!quiet_) {
					const int64_t ms = now - lastTextClock_;
					char frac[8];
					// The padding keeps short remainders right: 3050 ms is logged as 3.050, not
					// 3.50.
					std::snprintf(frac, sizeof frac, "%03d", static_cast<int>(ms % 1000));
					Write("#\tPaused on line " + std::to_string(lineNumber_) + " for " + std::to_string(ms / 1000) +
					      "." + frac + " secs\n");
				}
				WindowSeen(true);
				MenuSeen(true);
			}
			lastTextClock_ = now;
		}
		if(recording_ || !currentLine_.empty())
			return;
		RunScript();
		recording_ = currentLine_.empty();
	});
}

void SCRIPT_RUNNER::Satisfy()
{
	Write(currentLine_ + "\n");
	currentLine_.clear();
}

// Returns false only for a T line that got a wrong text. A and U lines wait while other texts
// pass; a T line lets pass only those that Observe finds on an open list or the ignore list.
bool SCRIPT_RUNNER::Validate(const std::string& text)
{
	// Split and numbered up front, because Satisfy clears currentLine_ and a branch changes
	// lineNumber_ while the old values are still needed.
	SCRIPT_FIELDS f = SplitLine(currentLine_);
	const std::string n = std::to_string(lineNumber_);
	const char c = UpperAt(currentLine_, 0);
	if(currentLine_.size() >= 4 && (c == 'A' || c == 'U' || c == 'T')) {
		const std::string& expected = c == 'A' ? f.f3 : f.f2;
		if(text == expected)
			Satisfy();
		else if(c == 'T') {
			if(!Observe(text)) {
				Write(currentLine_ + "\n");
				Write(">>>>> Text validation failed on line " + n + " got \"" + text + "\"\n");
				Flush();
				failures_++;
				return false;
			}
		}
		else if(!quiet_ && !Observe(text))
			Write("#\t\t\tIgnoring \"" + text + "\" on line " + n + "\n");
		return true;
	}
	if(c == 'I') {
		if(UpperAt(currentLine_, 1) == 'F') {
			std::string expected = f.f2;
			// SplitLine has taken one pair of quotes off F2 already; this takes a second, so
			// ""OK"" in the script compares as OK.
			if(expected.size() >= 2 && expected.front() == '"' && expected.back() == '"')
				expected = expected.substr(1, expected.size() - 2);
			const bool negated = currentLine_.size() > 2 && currentLine_[2] == '!';
			auto branch = [&](const char* how) {
				GotoLabel(f.f3);
				if(!quiet_)
					Write(std::string("#\t") + how + "branched to label \"" + f.f3 + "\" line " +
					      std::to_string(lineNumber_) + "\n");
			};
			// The expected text settles the line one way and an unlisted text the other: If
			// branches on the first, If! on the second. A listed text leaves the line waiting.
			if(text == expected) {
				Satisfy();
				if(!negated)
					branch("Condition true, ");
				else if(!quiet_)
					Write("#\tNot condition true, continuing\n");
			}
			else if(!Observe(text)) {
				Satisfy();
				if(negated)
					branch("Not condition true, ");
				else if(!quiet_)
					Write("#\tCondition true, continuing\n");
			}
			return true;
		}
		if(!quiet_ && !Observe(text))
			Write("#\t\t\tIgnoring \"" + text + "\"\n");
		ignoreList_.push_back({0, 0, text});
		currentLine_.clear();
		return true;
	}
	const bool observed = Observe(text);
	if(observed && c == 'C' && UpperAt(currentLine_, 1) == 'O') {
		if(f.f2.empty())
			ScriptError();
		int at = FindIgnore(f.f2);
		if(at < 0)
			ScriptError();
		// Observe has counted the text by now, so with 3 in F1 the line ends when its entry's
		// count reaches 3.
		if(ignoreList_[at].count >= ScriptInt(f.f1))
			currentLine_.clear();
	}
	else if(!observed && !quiet_)
		Write("#\tUnvalidated \"" + text + "\" on line " + n + "\n");
	return true;
}

// Adds one to each matching item of the open lists, so one text may count several times. The
// ignore list is tried only when no open list has the text, and there only the newest matching
// entry counts.
bool SCRIPT_RUNNER::Observe(const std::string& text)
{
	bool found = false;
	const std::string n = std::to_string(lineNumber_);
	for(int pass = 0; pass < 2; pass++) {
		const bool window = pass == 0;
		std::vector<WATCH_LIST>& lists = window ? windowLists_ : menuLists_;
		for(size_t l = lists.size(); l-- > 0;) {
			if(!lists[l].open)
				continue;
			for(size_t i = lists[l].items.size(); i-- > 0;) {
				WATCH_ITEM& item = lists[l].items[i];
				if(item.text != text)
					continue;
				item.count++;
				found = true;
				if(!quiet_) {
					if(window) {
						const char* kind = item.kind == 2   ? "label"
						                   : item.kind == 3 ? "data"
						                   : item.kind == 4 ? "tmp"
						                                    : "";
						Write("#\t\t\tIn window '" + lists[l].name + "' " + kind + " list \"" + text + "\" on line " +
						      n + "\n");
					}
					else
						Write("#\t\t\tIn menu '" + lists[l].name + "'  list \"" + text + "\" on line " + n + "\n");
				}
				ListSeen(window, false);
				if(l >= lists.size() || i >= lists[l].items.size())
					break; // the lists stay as they are; guard against a settled line all the same
			}
		}
	}
	if(found)
		return true;
	int at = FindIgnore(text);
	if(at < 0)
		return false;
	ignoreList_[at].count++;
	if(!quiet_)
		Write("#\t\t\tOn Ignore list \"" + text + "\" on line " + n + "\n");
	return true;
}

void SCRIPT_RUNNER::WindowSeen(bool report)
{
	ListSeen(true, report);
}

void SCRIPT_RUNNER::MenuSeen(bool report)
{
	ListSeen(false, report);
}

// Ends a waiting "seen" line once each item of its list has a count other than zero; with `report`
// set it also logs the items still missing. The newest list of that name decides, open or not, and
// an empty list counts as seen at once.
void SCRIPT_RUNNER::ListSeen(bool window, bool report)
{
	if(currentLine_.size() < 2 || UpperAt(currentLine_, 0) != (window ? 'W' : 'P') ||
	   UpperAt(currentLine_, 1) != (window ? 'I' : 'O'))
		return;
	SCRIPT_FIELDS f = SplitLine(currentLine_);
	if(f.f2.empty() || f.f3.empty())
		return;
	if(!f.f1.empty() && f.f1[0] != 'w' && currentLine_[1] != '!')
		return;
	std::vector<WATCH_LIST>& lists = window ? windowLists_ : menuLists_;
	for(size_t l = lists.size(); l-- > 0;) {
		if(strcasecmp(lists[l].name.c_str(), f.f2.c_str()) != 0)
			continue;
		if(strcasecmp(f.f3.c_str(), "seen") != 0)
			return;
		bool all = true;
		for(size_t i = lists[l].items.size(); i-- > 0;) {
			const WATCH_ITEM& item = lists[l].items[i];
			if(item.count != 0)
				continue;
			all = false;
			if(report && !quiet_)
				Write(std::string("#\tWaiting for ") + (window ? "window" : "menu") + " '" + lists[l].name +
				      "' for \"" + item.text + "\"\n");
		}
		if(all)
			Satisfy();
		return;
	}
}

int SCRIPT_RUNNER::FindIgnore(const std::string& text) const
{
	for(size_t i = ignoreList_.size(); i-- > 0;) {
		const IGNORE_ENTRY& e = ignoreList_[i];
		// With mode 1 the entry "Load" matches "Loading 5%", and an empty prefix matches every
		// text. The search runs from the end, so the newest entry wins.
		if(text == e.text || (e.mode == 1 && text.compare(0, e.text.size(), e.text) == 0))
			return static_cast<int>(i);
	}
	return -1;
}

// Takes out one entry, the newest with exactly this text; prefixes are not tried, and older equal
// entries stay.
void SCRIPT_RUNNER::RemoveIgnore(const std::string& text)
{
	for(size_t i = ignoreList_.size(); i-- > 0;)
		if(ignoreList_[i].text == text) {
			ignoreList_.erase(ignoreList_.begin() + static_cast<std::ptrdiff_t>(i));
			return;
		}
}
