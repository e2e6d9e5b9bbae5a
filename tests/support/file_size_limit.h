#pragma once

// FILE_SIZE_LIMIT: while it lives, no file this process writes grows beyond `bytes`; a
// write past the limit fails (EFBIG) instead of ending the process, as on a full disk.

#include <csignal>

#include <sys/resource.h>

class FILE_SIZE_LIMIT {
public:
	explicit FILE_SIZE_LIMIT(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &old_);
		struct rlimit limited = old_;
		limited.rlim_cur = bytes;
		handler_ = std::signal(SIGXFSZ, SIG_IGN);
		ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
	}
	~FILE_SIZE_LIMIT()
	{
		setrlimit(RLIMIT_FSIZE, &old_);
		std::signal(SIGXFSZ, handler_);
	}
	FILE_SIZE_LIMIT(const FILE_SIZE_LIMIT&) = delete;
	FILE_SIZE_LIMIT& operator=(const FILE_SIZE_LIMIT&) = delete;

	bool Ok() const { return ok_; }

private:
	struct rlimit old_ {};
	void (*handler_)(int) = SIG_DFL;
	bool ok_ = false;
};
