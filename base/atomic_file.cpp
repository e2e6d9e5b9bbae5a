#include "base/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <unistd.h>

#include <sys/stat.h>

#include "base/huge_pages.h"

static constexpr std::string_view kSavingInfix = ".saving-";

static void SetError(std::string* error, const std::string& what)
{
	if(error)
		*error = what + ": " + std::strerror(errno);
}

// Write-back of a file's data is started in steps of this size while the file is written,
// so that the flush at the end waits only for the last part.
static constexpr unsigned long long kWriteBackStep = 8u << 20;

ATOMIC_FILE::~ATOMIC_FILE()
{
	Discard();
}

void ATOMIC_FILE::Fail(const std::string& what)
{
	if(error_.empty())
		SetError(&error_, what);
	Discard();
}

void ATOMIC_FILE::Discard()
{
	if(fd_ < 0)
		return;
	close(fd_);
	fd_ = -1;
	unlink(tmp_.c_str());
}

bool ATOMIC_FILE::Open(const std::string& path, unsigned mode)
{
	Discard();
	path_ = path;
	tmp_ = path + std::string(kSavingInfix) + "XXXXXX";
	error_.clear();
	written_ = started_ = 0;
	fd_ = mkstemp(tmp_.data());
	if(fd_ < 0) {
		SetError(&error_, "cannot create a temporary file beside " + path);
		return false;
	}
	// Keep the mode of the file being replaced; a new file gets `mode`.
	struct stat st;
	fchmod(fd_, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode);
	return true;
}

bool ATOMIC_FILE::Write(std::string_view data)
{
	if(fd_ < 0) {
		if(error_.empty())
			error_ = "no file open";
		return false;
	}
	const char* p = data.data();
	size_t left = data.size();
	while(left > 0) {
		ssize_t n = write(fd_, p, left);
		if(n < 0) {
			if(errno == EINTR)
				continue;
			Fail("cannot write " + tmp_);
			return false;
		}
		p += n;
		left -= static_cast<size_t>(n);
		written_ += static_cast<unsigned long long>(n);
	}
	if(written_ - started_ >= kWriteBackStep) {
		// Only a head start: the flush at Commit still waits for every byte.
		sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
		                SYNC_FILE_RANGE_WRITE);
		started_ = written_;
	}
	return true;
}

bool ATOMIC_FILE::Commit()
{
	if(fd_ < 0) {
		if(error_.empty())
			error_ = "no file open";
		return false;
	}
	if(fsync(fd_) != 0) {
		Fail("cannot flush " + tmp_);
		return false;
	}
	int fd = fd_;
	fd_ = -1;
	if(close(fd) != 0) {
		SetError(&error_, "cannot close " + tmp_);
		unlink(tmp_.c_str());
		return false;
	}
	if(rename(tmp_.c_str(), path_.c_str()) != 0) {
		SetError(&error_, "cannot replace " + path_);
		unlink(tmp_.c_str());
		return false;
	}
	return true;
}

bool SaveFileAtomic(const std::string& path, std::string_view data, std::string* error, unsigned mode)
{
	ATOMIC_FILE file;
	if(file.Open(path, mode) && file.Write(data) && file.Commit())
		return true;
	if(error)
		*error = file.Error();
	return false;
}

int RemoveStaleSaves(const std::string& path)
{
	const size_t slash = path.rfind('/');
	const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
	const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kSavingInfix);
	DIR* dir = opendir(folder.c_str());
	if(!dir)
		return 0;
	int removed = 0;
	while(const dirent* e = readdir(dir)) {
		std::string_view name = e->d_name;
		if(name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix)
			continue;
		std::string_view tail = name.substr(prefix.size());
		if(!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
			continue;
		std::string file = folder + std::string(name);
		struct stat st;
		if(lstat(file.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && unlink(file.c_str()) == 0)
			removed++;
	}
	closedir(dir);
	return removed;
}

int OpenRegularFile(const std::string& path, std::string* error)
{
	// O_NONBLOCK: opening a FIFO does not wait for a writer (for a regular file it changes
	// nothing, and it is cleared again below).
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	if(fd < 0) {
		SetError(error, "cannot open " + path);
		return -1;
	}
	struct stat st;
	if(fstat(fd, &st) != 0) {
		SetError(error, "cannot open " + path);
		close(fd);
		return -1;
	}
	if(!S_ISREG(st.st_mode)) {
		close(fd);
		if(error)
			*error = path + " is not a regular file";
		return -1;
	}
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	return fd;
}

bool LoadFile(const std::string& path, std::string& out, std::string* error, size_t spare)
{
	int fd = OpenRegularFile(path, error);
	if(fd < 0)
		return false;
	std::string data;
	struct stat st;
	if(fstat(fd, &st) == 0)
		data.reserve(static_cast<size_t>(st.st_size) + spare);
	AdviseHugePages(data.data(), data.capacity());
	char buf[65536];
	for(;;) {
		ssize_t n = read(fd, buf, sizeof buf);
		if(n < 0) {
			if(errno == EINTR)
				continue;
			SetError(error, "cannot read " + path);
			close(fd);
			return false;
		}
		if(n == 0)
			break;
		data.append(buf, static_cast<size_t>(n));
	}
	close(fd);
	out = std::move(data);
	return true;
}
