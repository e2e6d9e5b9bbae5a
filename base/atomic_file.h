#pragma once

#include <string>
#include <string_view>

// SaveFileAtomic replaces the file at `path` with `data` as one step: the bytes go to a
// temporary file in the same folder, are flushed to disk and renamed over the old file.
// On failure the old file is left whole, the temporary file is removed, and `error`
// (when given) says why. `mode` applies to a newly created file.
[[nodiscard]] bool SaveFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                                  unsigned mode = 0644);

// LoadFile reads a whole file; false (and `error`) when it cannot be read.
[[nodiscard]] bool LoadFile(const std::string& path, std::string& out, std::string* error = nullptr);
