#include "app/core/config_file.h"

#include <sys/stat.h>

#include "base/atomic_file.h"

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
	if(parsed) {
		JsonIO io = JsonIO::Reader(doc.Root());
		jsonize(io);
		if(!io.Failed()) {
			result.state = CFG_LOAD_RESULT::kRead;
			return result;
		}
		result.error = io.Error();
	}
	result.state = CFG_LOAD_RESULT::kDamaged;
	if(keepBad && SaveFileAtomic(path + ".bad", text, nullptr, 0600))
		result.badCopy = path + ".bad";
	return result;
}

bool SaveJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize, std::string* error)
{
	JSON_TEXT text;
	JsonIO io = JsonIO::TextWriter(text);
	jsonize(io);
	io.End();
	text.Text() += '\n';
	return SaveFileAtomic(path, text.Text(), error, 0600);
}
