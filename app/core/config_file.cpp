/*
 * Loads a JSON file through a caller's callback, turns the outcome into log lines, and saves
 * through a callback of the same kind. Loading sorts the outcome into one of four states, and the
 * report is built from that result alone, without going back to the file. Saving streams the text
 * into an atomic file, so the old file is replaced only at the commit.
 */
#include "app/core/config_file.h"

#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/format.h"

CFG_LOAD_RESULT LoadJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize, bool keepBad)
{
	CFG_LOAD_RESULT result;
	struct stat st;
	if(stat(path.c_str(), &st) != 0)
		return result;
	std::string text;
	if(!LoadFile(path, text, &result.error, JSON_DOC::kPadding)) {
		result.state = CFG_LOAD_RESULT::kDamaged;
		return result;
	}
	JSON_DOC doc;
	bool parsed = doc.Parse(text, &result.error);
	if(parsed && !doc.Root().IsObject()) {
		parsed = false;
		result.error = "not a JSON object";
	}
	// Stays in force unless the callback runs: a parse failure and a root such as [1] both end as
	// kDamaged, with the caller's data untouched.
	result.state = CFG_LOAD_RESULT::kDamaged;
	if(parsed) {
		JsonIO io = JsonIO::Reader(doc.Root());
		jsonize(io);
		if(!io.Failed()) {
			result.state = CFG_LOAD_RESULT::kRead;
			return result;
		}
		result.state = CFG_LOAD_RESULT::kPartly;
		result.wrong = io.Errors();
		result.wrongCount = io.FailCount();
	}
	// A failed copy leaves badCopy empty, so LoadReport mentions a copy only when there is one.
	if(keepBad && SaveFileAtomic(path + ".bad", text, nullptr, 0600))
		result.badCopy = path + ".bad";
	return result;
}

std::vector<std::string> LoadReport(const char* what, const std::string& path, const CFG_LOAD_RESULT& r)
{
	std::vector<std::string> lines;
	if(r.state == CFG_LOAD_RESULT::kDamaged)
		lines.push_back(Format("%s %s did not read whole (%s)", what, path, r.error));
	else if(r.state == CFG_LOAD_RESULT::kPartly)
		lines.push_back(Format("%s %s has %d value%s of the wrong type, left as %s", what, path, r.wrongCount,
		                       r.wrongCount == 1 ? "" : "s", r.wrongCount == 1 ? "it was" : "they were"));
	else
		return lines;
	if(!r.badCopy.empty())
		lines.back() += Format("; it was kept as %s", r.badCopy);
	for(const std::string& wrong : r.wrong)
		lines.push_back(Format("%s %s: %s", what, path, wrong));
	// With wrongCount 12 and 10 kept texts, the last line says "2 more".
	if(r.wrongCount > r.wrong.size())
		lines.push_back(Format("%s %s: %d more", what, path, r.wrongCount - r.wrong.size()));
	return lines;
}

// The text goes to the file in pieces of this size while it is written.
static constexpr size_t kSavePiece = 1u << 20;

bool SaveJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize, std::string* error)
{
	ATOMIC_FILE file;
	bool saved = file.Open(path, 0600);
	if(saved) {
		JSON_TEXT text([&file](std::string_view piece) { return file.Write(piece); }, kSavePiece);
		JsonIO io = JsonIO::TextWriter(text);
		jsonize(io);
		io.End();
		text.Raw('\n');
		// Flush comes first because the writer may still hold the last piece; if it fails, Commit
		// is not reached.
		saved = text.Flush() && file.Commit();
	}
	if(!saved && error)
		*error = file.Error();
	return saved;
}
