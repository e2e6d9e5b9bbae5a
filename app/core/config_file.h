#pragma once

// Reading and writing the JSON files of the configuration folder.

#include <functional>
#include <string>

#include "base/json_io.h"

struct CFG_LOAD_RESULT {
	enum STATE { kMissing, kRead, kDamaged } state = kMissing;
	std::string error;   // why a damaged file did not read whole
	std::string badCopy; // where the damaged file was copied aside, empty if it was not
};

// LoadJsonFile reads the file at `path` through `jsonize`. A missing file changes nothing.
// A file that is not JSON changes nothing; one with a value of the wrong type keeps what
// was read before it. Either damaged file is first copied aside to `path` + ".bad" (when
// `keepBad`), so that the next save cannot destroy what the user may still want.
CFG_LOAD_RESULT LoadJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize, bool keepBad);

// SaveJsonFile writes the whole file pretty-printed, atomically: on failure the old file
// stays whole and `error` says why.
[[nodiscard]] bool SaveJsonFile(const std::string& path, const std::function<void(JsonIO&)>& jsonize,
                                std::string* error = nullptr);
