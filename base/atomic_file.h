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

// ATOMIC_FILE: the same step for data written in pieces: Open, Write as often as needed,
// Commit. What was written goes to the disk while later pieces are still being made. A file
// not committed (a failed write, or destroyed before Commit) is removed; the old one stays.
class ATOMIC_FILE {
public:
	ATOMIC_FILE() = default;
	ATOMIC_FILE(const ATOMIC_FILE&) = delete;
	ATOMIC_FILE& operator=(const ATOMIC_FILE&) = delete;
	~ATOMIC_FILE();

	// Opens the temporary file that will replace `path`; `mode` applies to a new file.
	[[nodiscard]] bool Open(const std::string& path, unsigned mode = 0644);
	// Appends `data`; false from the first failure on (nothing more is written).
	bool Write(std::string_view data);
	// Flushes everything to disk and puts the file in place of the old one.
	[[nodiscard]] bool Commit();
	// Why the first step that failed did, empty while none did.
	const std::string& Error() const { return error_; }

private:
	void Fail(const std::string& what);
	void Discard();

	std::string path_;
	std::string tmp_;
	std::string error_;
	int fd_ = -1;
	unsigned long long written_ = 0; // bytes in the file
	unsigned long long started_ = 0; // bytes whose write-back to the disk was started
};

// RemoveStaleSaves removes the temporary files that saves of `path` left behind when the
// process was killed in the middle of one, and gives their number. Only regular files of
// exactly that name pattern are touched (a link of that name is removed, never followed).
// Call it at start, before anything saves `path`.
int RemoveStaleSaves(const std::string& path);

// OpenRegularFile opens `path` for reading (close-on-exec) without waiting on it: -1, and
// `error`, when it cannot be opened or is not a regular file. Opening or reading a FIFO
// waits for a writer, and a device may never end, so files named in the configuration or
// chosen by the user are read only through this.
[[nodiscard]] int OpenRegularFile(const std::string& path, std::string* error = nullptr);

// LoadFile reads a whole regular file (OpenRegularFile); false (and `error`) when it cannot
// be read. The capacity of `out` holds `spare` bytes more (unless the file grew while it
// was read).
[[nodiscard]] bool LoadFile(const std::string& path, std::string& out, std::string* error = nullptr, size_t spare = 0);
