#pragma once

// Reading and writing the JSON files of the configuration folder.

#include <functional>
#include <string>
#include <vector>

#include "base/json_io.h"

struct CFG_LOAD_RESULT {
	// kPartly: read, but values of the wrong type were left as they were.
	enum STATE { kMissing, kRead, kPartly, kDamaged } state = kMissing;
	std::string error;              // why a damaged file was not read
	std::vector<std::string> wrong; // kPartly: each value left as it was, "key.key: expected ..."
	size_t wrongCount = 0;          // all of them (`wrong` names the first JsonIO::kMaxKeptErrors)
	std::string badCopy;            // where the file was copied aside, empty if it was not
};

// LoadJsonFile reads the file at `path` through `jsonize`. A missing file changes nothing.
// A file that is not a readable regular file holding a JSON object changes nothing; in one
// that has values of the wrong type every other value is read. Either file is first copied
// aside to `path` + ".bad" (when `keepBad` and it could be read), so that the next save
// cannot destroy what the user may still want.
CFG_LOAD_RESULT LoadJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize, bool keepBad);

// The event-log lines that tell the user what LoadJsonFile met in the file `what` ("Configuration
// file", "Window layout file") at `path`: none for a file read whole or missing, else one
// line for the file (with the copy kept aside) and, for a file read in part, one line for
// each value left as it was.
std::vector<std::string> LoadReport(const char* what, const std::string& path, const CFG_LOAD_RESULT& r);

// SaveJsonFile writes the whole file pretty-printed, atomically: on failure the old file
// stays whole and `error` says why.
[[nodiscard]] bool SaveJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize,
                                std::string* error = nullptr);
