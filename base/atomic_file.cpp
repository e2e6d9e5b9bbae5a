#include "base/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

static void SetError(std::string* error, const std::string& what)
{
	if(error)
		*error = what + ": " + std::strerror(errno);
}

bool SaveFileAtomic(const std::string& path, std::string_view data, std::string* error, unsigned mode)
{
	std::string tmp = path + ".XXXXXX";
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

bool LoadFile(const std::string& path, std::string& out, std::string* error)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if(fd < 0) {
		SetError(error, "cannot open " + path);
		return false;
	}
	std::string data;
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
