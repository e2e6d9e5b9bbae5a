/*
 * Does the file and socket work on top of std::filesystem, streams and POSIX calls, keeping no
 * state between calls. CopyReplacing writes through the descriptor that CreateReplacing opens, and
 * WaitConnect repeats ConnectOnce until it succeeds or time runs out.
 */
#include "tester/script_files.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

void DeletePath(const std::string& path)
{
	// Errors are collected here and dropped, so a path that does not exist passes quietly.
	std::error_code ec;
	// remove_all never follows links: a link (to a folder or not) goes on its own.
	if(fs::is_directory(fs::symlink_status(path, ec)))
		fs::remove_all(path, ec);
	else
		fs::remove(path, ec);
}

int CreateReplacing(const std::string& path)
{
	unlink(path.c_str());
	// O_EXCL: should anything take the name again meanwhile, nothing is opened through it.
	return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool CopyReplacing(const std::string& from, const std::string& to)
{
	// The source is opened first: if that fails, the target has not been touched.
	std::ifstream in(from, std::ios::binary);
	if(!in)
		return false;
	const int fd = CreateReplacing(to);
	if(fd < 0)
		return false;
	std::FILE* out = fdopen(fd, "wb");
	if(!out) {
		// fdopen takes over the descriptor only when it succeeds; after that fclose closes it.
		close(fd);
		return false;
	}
	char buf[65536];
	bool ok = true;
	while(ok) {
		in.read(buf, sizeof buf);
		const size_t n = static_cast<size_t>(in.gcount());
		if(n == 0)
			break;
		ok = std::fwrite(buf, 1, n, out) == n;
	}
	// fclose stands first so that it runs even after a failed write, and because buffered data may
	// fail only there.
	ok = std::fclose(out) == 0 && ok && !in.bad();
	return ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
	struct stat sa, sb;
	return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CompareFiles(const std::string& a, const std::string& b)
{
	std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
	if(!fa || !fb)
		return false;
	std::error_code ea, eb;
	if(fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb)
		return false;
	char ba[2048], bb[2048];
	for(;;) {
		fa.read(ba, sizeof ba);
		fb.read(bb, sizeof bb);
		if(fa.gcount() != fb.gcount() || std::memcmp(ba, bb, static_cast<size_t>(fa.gcount())) != 0)
			return false;
		// A short block ends both files: 5000 bytes come as 2048, 2048 and 904. With exactly 4096
		// a third read gives 0.
		if(fa.gcount() == 0 || !fa)
			return fa.gcount() == fb.gcount();
	}
}

namespace {

bool ConnectOnce(const std::string& host, int port)
{
	// The address family stays unspecified, so IPv4 and IPv6 addresses are both tried in turn.
	addrinfo hints{};
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* list = nullptr;
	if(getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
		return false;
	bool ok = false;
	for(addrinfo* ai = list; ai && !ok; ai = ai->ai_next) {
		int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
		if(s < 0)
			continue;
		ok = connect(s, ai->ai_addr, ai->ai_addrlen) == 0;
		close(s);
	}
	freeaddrinfo(list);
	return ok;
}

} // namespace

bool WaitConnect(const std::string& host, int port, int limitMs)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
	for(;;) {
		// Tried before the clock is read, so even a limit of 0 gets one attempt. A slow attempt is
		// not cut short and can overrun the limit.
		if(ConnectOnce(host, port))
			return true;
		if(std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
}
