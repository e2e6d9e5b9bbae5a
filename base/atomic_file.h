#pragma once

#include <string>
#include <string_view>

// SaveFileAtomic replaces the file at `path` with `data` as one step: the bytes go to a
// temporary file in the same folder (`path` + ".saving-" and six random characters), are
// flushed to disk and renamed over the old file.
// On failure the old file is left whole, the temporary file is removed, and `error`
// (when given) says why. `mode` applies to a newly created file.
[[nodiscard]] bool SaveFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                                  unsigned mode = 0644);

// RemoveStaleSaves removes the temporary files that saves of `path` left behind when the
// process was killed in the middle of one, and gives their number. Only regular files of
// exactly that name pattern are touched (a link of that name is removed, never followed).
// Call it at start, before anything saves `path`.
int RemoveStaleSaves(const std::string& path);

// LoadFile reads a whole file; false (and `error`) when it cannot be read. The capacity of
// `out` holds `spare` bytes more (unless the file grew while it was read).
[[nodiscard]] bool LoadFile(const std::string& path, std::string& out, std::string* error = nullptr, size_t spare = 0);
