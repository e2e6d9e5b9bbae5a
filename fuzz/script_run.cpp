// Test scripts are files a user writes or records: the interpreter runs any of them against
// drawn texts, timer expiries and the user's keys without crashing, its line number never
// goes below 0, and closing it removes its working copy.
// Lines that would touch this machine (D deletes, WAITIP connects) or loop without waiting
// (G jumps back) are made comments first; the rest runs on a host that only takes notes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tester/script_line.h"
#include "tester/script_runner.h"

namespace {

namespace fs = std::filesystem;

struct NOTE_HOST final : TESTER_HOST {
	bool armed[kTimerCount] = {};
	int64_t clock = 0;
	void Arm(TESTER_TIMER t, int, bool) override { armed[t] = true; }
	void Cancel(TESTER_TIMER t) override { armed[t] = false; }
	int64_t ClockMs() override { return clock += 700; }
	void Exit(int) override {}
	void Abort(int) override {}
	void FocusMainWindow() override {}
	int64_t StartProcess(const std::string&) override { return 0; }
	void InjectKey(uint32_t) override {}
	void InjectClick(int, int) override {}
};

// A private folder for the script, its working copy and the log, removed at exit (kept in a
// plain buffer, which outlives every exit handler).
std::string Folder()
{
	static char folder[4096];
	if(!folder[0]) {
		const std::string pattern = (fs::temp_directory_path() / "script_run.XXXXXX").string();
		if(pattern.size() >= sizeof folder)
			std::abort();
		pattern.copy(folder, pattern.size());
		if(!mkdtemp(folder))
			std::abort();
		std::atexit([] {
			std::error_code ec;
			fs::remove_all(folder, ec);
		});
	}
	return folder;
}

bool Risky(const std::string& line)
{
	const char c = UpperAt(line, 0);
	return c == 'D' || c == 'G' || (c == 'W' && UpperAt(line, 4) == 'I' && UpperAt(line, 5) == 'P');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string script;
	std::vector<std::string> texts = {"", "File", "Settings"};
	std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
	for(std::string line; std::getline(in, line);) {
		if(Risky(line))
			line.insert(0, ";");
		const SCRIPT_FIELDS f = SplitLine(line);
		for(const std::string* field : {&f.f2, &f.f3, &f.f4})
			if(!field->empty() && texts.size() < 64)
				texts.push_back(*field);
		script += line + "\n";
	}
	const std::string path = Folder() + "/script.txt", copy = Folder() + "/TestScript.txt";
	std::ofstream(path, std::ios::binary) << script;

	NOTE_HOST host;
	SCRIPT_RUNNER runner(host);
	if(!runner.Open(path, Folder() + "/TestLog", copy))
		std::abort();
	runner.Start();
	const uint32_t keys[] = {'a',
	                         13,
	                         kKeyVirtual + 0x26,
	                         kKeyVirtual + kKeyAlt + kKeyUp + 'F',
	                         'o',
	                         kKeyVirtual + kKeyCtrl + kKeyUp + 'S',
	                         kKeyVirtual + kKeyAlt + kKeyUp + 0x73};
	for(size_t round = 0; round < 3 * texts.size() && !runner.Ended(); round++) {
		runner.OnText(texts[round % texts.size()]);
		const int timer = static_cast<int>(round % kTimerCount);
		if(host.armed[timer] && timer != kReturnTimer) {
			host.armed[timer] = false;
			runner.Expired(static_cast<TESTER_TIMER>(timer));
		}
		// The return timer repeats: fire it now and then only, so a script ends.
		if(host.armed[kReturnTimer] && round % 16 == 15)
			runner.Expired(kReturnTimer);
		runner.RecordKey(keys[round % std::size(keys)], 1 + static_cast<int>(round % 2));
		runner.RecordMouse(round % 2 ? kMouseMove : kMouseLeftUp, static_cast<int>(round), 7);
		if(runner.LineNumber() < 0)
			std::abort();
	}
	runner.Close();
	if(fs::exists(copy))
		std::abort();
	return 0;
}
