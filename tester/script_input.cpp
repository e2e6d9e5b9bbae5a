// Replaying the input lines (C, H, K, M, P) and recording the user's input once the script
// has ended.

#include "tester/script_runner.h"

#include <cctype>

namespace {

// The code points of UTF-8 `text` (a broken sequence gives its bytes one by one).
std::vector<uint32_t> CodePoints(const std::string& text)
{
	std::vector<uint32_t> out;
	for(size_t i = 0; i < text.size();) {
		const unsigned char b = static_cast<unsigned char>(text[i]);
		// The lead byte's top bits give the length; 0 marks a byte that cannot start a sequence.
		size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
		if(len <= 1 || i + len > text.size()) {
			out.push_back(b);
			i++;
			continue;
		}
		// Keeps the lead byte's payload: C3 A9 starts with 3, and (3 << 6) | 0x29 gives 0xE9.
		uint32_t cp = b & (0x7f >> len);
		bool ok = true;
		for(size_t k = 1; k < len; k++) {
			const unsigned char c = static_cast<unsigned char>(text[i + k]);
			ok = ok && (c & 0xc0) == 0x80;
			cp = (cp << 6) | (c & 0x3f);
		}
		// Only the lead byte is given out; the bytes after it are examined afresh, so a valid
		// character among them is still found.
		if(!ok) {
			out.push_back(b);
			i++;
			continue;
		}
		out.push_back(cp);
		i += len;
	}
	return out;
}

uint32_t Upper(char c)
{
	// toupper is undefined for negative values, which a plain char above 0x7f may have.
	return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(c)));
}

// The key presses and releases that type `arg` (quotes around it dropped; "\\r" is Enter).
std::vector<uint32_t> TypedKeys(const std::string& arg)
{
	std::vector<uint32_t> keys;
	std::string text = arg;
	if(text.size() >= 2 && text.front() == '"' && text.back() == '"')
		text = text.substr(1, text.size() - 2);
	for(size_t i = 0; i < text.size(); i++) {
		// A backslash and an r are two characters in the script. Enter is one press and two
		// releases, the same events PressNamedKey sends.
		if(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
			keys.insert(keys.end(), {13, kKeyUp + 13, kKeyUp + 13});
			i++;
			continue;
		}
		// Gathers the continuation bytes, so CodePoints sees a whole character at a time.
		size_t end = i + 1;
		while(end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
			end++;
		// Pressed and released as a user types: some controls act on the release
		// (a space ticks a check box when the key goes up).
		for(uint32_t cp : CodePoints(text.substr(i, end - i)))
			keys.insert(keys.end(), {cp, cp + kKeyUp});
		i = end - 1;
	}
	return keys;
}

// True for the names a key press line may give: the named keys and "ALT-F1" to "ALT-F<".
bool IsKeyName(const std::string& arg)
{
	static const char* const names[] = {"ENTER", "UP",     "DOWN",      "LEFT", "RIGHT",
	                                    "ESC",   "DELETE", "SHIFT-DEL", "TAB",  "SHIFT-TAB"};
	bool known = false;
	for(const char* n : names)
		known = known || arg == n;
	// The length is tested first because the rest indexes up to 5. The last character runs on past
	// "9" in character order, so ":" , ";" and "<" stand for F10 to F12.
	const bool altF = arg.size() >= 6 && std::toupper(static_cast<unsigned char>(arg[0])) == 'A' &&
	                  std::toupper(static_cast<unsigned char>(arg[1])) == 'L' &&
	                  std::toupper(static_cast<unsigned char>(arg[2])) == 'T' && arg[3] == '-' &&
	                  std::toupper(static_cast<unsigned char>(arg[4])) == 'F' && arg[5] >= '1' && arg[5] <= '<';
	return known || altF;
}

} // namespace

void SCRIPT_RUNNER::Inject(uint32_t code)
{
	host_.InjectKey(code);
}

// Gives the text after the second tab: "K\t\tabc" yields "abc". An argument may be empty and still
// count as found; only missing tabs or an empty command word fail.
bool SCRIPT_RUNNER::Argument(std::string& arg)
{
	const size_t tab = currentLine_.find('\t');
	if(tab == std::string::npos || tab == 0 || tab + 1 >= currentLine_.size())
		return false;
	const size_t second = currentLine_.find('\t', tab + 1);
	if(second == std::string::npos)
		return false;
	arg = currentLine_.substr(second + 1);
	return true;
}

// Holds Alt down around up to three keys, each pressed and released; 0 marks an unused place.
void SCRIPT_RUNNER::AltKeys(uint32_t key, uint32_t second, uint32_t third)
{
	Inject(kKeyAltItself);
	for(uint32_t k : {key, second, third}) {
		if(k == 0)
			continue;
		Inject(k + kKeyAlt + kKeyVirtual);
		Inject(k + kKeyAlt + kKeyVirtual + kKeyUp);
	}
	Inject(kKeyAltItself + kKeyUp);
}

// Expects a name IsKeyName has accepted, since the last line reads arg[5] unchecked. "ALT-F:"
// gives 0x70 + 9 = 0x79, F10.
void SCRIPT_RUNNER::PressNamedKey(const std::string& arg)
{
	struct NAMED {
		const char* name;
		uint32_t key;
	};
	static const NAMED named[] = {
	    {"UP", kKeyVirtual + 0x26},
	    {"DOWN", kKeyVirtual + 0x28},
	    {"LEFT", kKeyVirtual + 0x25},
	    {"RIGHT", kKeyVirtual + 0x27},
	    {"ESC", kKeyVirtual + 0x1b},
	    {"DELETE", kKeyVirtual + 0x2e},
	    {"SHIFT-DEL", kKeyVirtual + kKeyShift + 0x2e},
	    {"TAB", 9},
	};
	if(arg == "ENTER") {
		Inject(13);
		Inject(kKeyUp + 13);
		Inject(kKeyUp + 13);
		return;
	}
	if(arg == "SHIFT-TAB") {
		// kKeyVirtual + kKeyShift is Shift itself, held around a Tab that QtKeyOf turns into
		// Key_Backtab.
		Inject(kKeyVirtual + kKeyShift);
		Inject(kKeyShift + 9);
		Inject(kKeyUp + kKeyVirtual + kKeyShift);
		return;
	}
	for(const NAMED& n : named)
		if(arg == n.name) {
			// These keys get a press without a release.
			Inject(n.key);
			return;
		}
	// "ALT-F" in either case and one function-key character: "1" to "9", ":" to "<".
	AltKeys(0x70 + static_cast<uint32_t>(arg[5] - '1'), 0, 0);
}

void SCRIPT_RUNNER::Step()
{
	// Cleared first, because RunScript below may reach another input line that has to arm the
	// timer again.
	stepArmed_ = false;
	if(currentLine_.empty())
		return;
	// The second letter rules out CO, MA and PO, which share a first letter with input lines but
	// replay nothing.
	const char c = UpperAt(currentLine_, 0), c2 = UpperAt(currentLine_, 1);
	const bool click = c == 'C' && c2 != 'O';
	const bool menu = c == 'M' && currentLine_.size() >= 2 && c2 != 'A';
	const bool named = c == 'P' && currentLine_.size() >= 2 && c2 != 'O';
	if(!click && c != 'H' && c != 'K' && !menu && !named)
		return;
	Write(currentLine_ + "\n");
	std::string arg;
	if(!Argument(arg))
		ScriptError();

	// The line is decoded into locals before RunScript moves on and replaces it.
	std::vector<uint32_t> keys;
	bool alt = false;
	int x = 0, y = 0;
	if(click) {
		if(arg.empty() || arg[0] != 'L')
			ScriptError();
		if(arg.size() <= 5 || arg[5] != 'U') {
			Flush(); // anything but a left click stays on this line
			return;
		}
		// In "LEFT UP 120,45" the x starts at index 8 and the y follows the comma. A missing
		// number counts as 0.
		x = arg.size() > 8 ? ScriptInt(arg.substr(8)) : 0;
		const size_t comma = arg.size() > 9 ? arg.find(',', 9) : std::string::npos;
		y = comma != std::string::npos && comma + 1 < arg.size() ? ScriptInt(arg.substr(comma + 1)) : 0;
	}
	else if(c == 'H') {
		// A letter is raised to upper case because virtual-key codes of letters are the capitals:
		// "c" gives 0x43.
		const uint32_t key = currentLine_.size() >= 8 && arg == "DELETE" ? 0x2e : Upper(arg.empty() ? 0 : arg[0]);
		if(key == 0)
			ScriptError();
		keys = {kKeyCtrlItself, key + kKeyCtrl + kKeyVirtual, key + kKeyCtrl + kKeyVirtual + kKeyUp,
		        kKeyCtrlItself + kKeyUp};
	}
	else if(c == 'K')
		keys = TypedKeys(arg);
	else if(menu) {
		if(arg.empty())
			ScriptError();
		alt = true;
	}
	else if(!IsKeyName(arg))
		ScriptError();

	// The next line is made current before anything is injected: an injected key may open a
	// modal dialog whose drawing reaches this runner before the injection returns.
	const std::string line = currentLine_;
	RunScript();
	if(click)
		host_.InjectClick(x, y);
	else if(alt)
		AltKeys(Upper(arg[0]), arg.size() > 2 ? Upper(arg[2]) : 0, arg.size() > 4 ? Upper(arg[4]) : 0);
	else if(named)
		PressNamedKey(arg);
	else
		for(uint32_t k : keys)
			Inject(k);
	// Decided after the injection, so recording starts once the script has no current line left.
	recording_ = currentLine_.empty();
	Flush();
}

// Recorder

void SCRIPT_RUNNER::FlushTyped()
{
	if(typed_.empty())
		return;
	// The empty middle field keeps the line unfiltered on replay, and Argument finds the text
	// after the second tab.
	Write("K\t\t" + typed_ + "\n");
	typed_.clear();
	Flush();
}

void SCRIPT_RUNNER::Record(const std::string& line)
{
	// Typed text is held back in typed_, so it has to go out first or the log would lose the order
	// of events.
	FlushTyped();
	Write(line + "\n");
	Flush();
}

void SCRIPT_RUNNER::RecordKey(uint32_t key, int count)
{
	// The busy flag drops a key reported while another is still being recorded.
	if(recordBusy_ || ended_)
		return;
	recordBusy_ = true;
	for(int r = 0; recording_ && r < count; r++) {
		if(key <= 125) {
			// Alt+F leaves "F" pending; a following "s" then completes the menu line as "F,S".
			// Enter drops the pending letter and records ENTER instead.
			if(pendingAlt_) {
				if(key == 13)
					Record("P\t\tENTER");
				else
					Record(std::string("M\t\t") + pendingAlt_ + "," + static_cast<char>(Upper(static_cast<char>(key))));
				pendingAlt_ = 0;
			}
			else if(key == 13)
				typed_ += "\\r";
			else if(key >= 32)
				typed_ += static_cast<char>(key);
			continue;
		}
		// These codes carry no release bit, so they are recorded on the press. The Ctrl and Alt
		// keys below are recorded on the release, which keeps each to one line.
		const char* name = key == kKeyVirtual + 0x1b   ? "ESC"
		                   : key == kKeyVirtual + 0x25 ? "LEFT"
		                   : key == kKeyVirtual + 0x26 ? "UP"
		                   : key == kKeyVirtual + 0x27 ? "RIGHT"
		                   : key == kKeyVirtual + 0x28 ? "DOWN"
		                                               : nullptr;
		if(name) {
			Record(std::string("P\t\t") + name);
			pendingAlt_ = 0;
		}
		else if((key & (kKeyUp | kKeyCtrl | kKeyVirtual)) == (kKeyUp | kKeyCtrl | kKeyVirtual))
			Record(std::string("H\t\t") + static_cast<char>(key & 0xff));
		else if((key & (kKeyUp | kKeyAlt | kKeyVirtual)) == (kKeyUp | kKeyAlt | kKeyVirtual)) {
			const uint32_t plain = key & ~(kKeyAlt | kKeyUp);
			// Gives the character IsKeyName expects: F4 is 0x73 - 63 = "4", F12 is 0x7b - 63 =
			// "<".
			if(plain >= kKeyVirtual + 0x70 && plain <= kKeyVirtual + 0x7b)
				Record(std::string("P\t\tALT-F") + static_cast<char>((plain & 0xff) - 63));
			else if(r == 0)
				pendingAlt_ = static_cast<char>(key & 0xff);
		}
	}
	recordBusy_ = false;
}

void SCRIPT_RUNNER::RecordMouse(int event, int x, int y)
{
	if(ended_)
		return;
	// The position is followed even before recording starts. A click is logged at the last
	// reported move, not at the release event's own x and y.
	if(event == kMouseMove) {
		mouseX_ = x;
		mouseY_ = y;
	}
	else if(event == kMouseLeftUp && recording_)
		Record("C\t\tLEFT UP " + std::to_string(mouseX_) + "," + std::to_string(mouseY_));
}
