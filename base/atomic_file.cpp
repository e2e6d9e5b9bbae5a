#include "base/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <unistd.h>

#include <sys/stat.h>

static constexpr std::string_view kSavingInfix = ".saving-";

static void SetError(std::string* error, const std::string& what)
{
	if(error)
		*error = what + ": " + std::strerror(errno);
}

bool SaveFileAtomic(const std::string& path, std::string_view data, std::string* error, unsigned mode)
{
	std::string tmp = path + std::string(kSavingInfix) + "XXXXXX";
	int fd = mkstemp(tmp.data());
	if(fd < 0) {
		SetError(error, "cannot create a temporary file beside " + path);
		return false;
	}
	// Keep the mode of the file being replaced; a new file gets `mode`.
	struct stat st;
	fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode);

	const char* p = data.data();
	size_t left = data.size();
	bool ok = true;
	while(left > 0) {
		ssize_t n = write(fd, p, left);
		if(n < 0) {
			if(errno == EINTR)
				continue;
			SetError(error, "cannot write " + tmp);
			ok = false;
			break;
		}
		p += n;
		left -= static_cast<size_t>(n);
	}
	if(ok && fsync(fd) != 0) {
		SetError(error, "cannot flush " + tmp);
		ok = false;
	}
	if(close(fd) != 0 && ok) {
		SetError(error, "cannot close " + tmp);
		ok = false;
	}
	if(ok && rename(tmp.c_str(), path.c_str()) != 0) {
		SetError(error, "cannot replace " + path);
		ok = false;
	}
	if(!ok)
		unlink(tmp.c_str());
	return ok;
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

bool LoadFile(const std::string& path, std::string& out, std::string* error, size_t spare)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if(fd < 0) {
		SetError(error, "cannot open " + path);
		return false;
	}
	std::string data;
	struct stat st;
	if(fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
		data.reserve(static_cast<size_t>(st.st_size) + spare);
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
