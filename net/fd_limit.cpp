#include "net/fd_limit.h"

#include <sys/resource.h>

long RaiseDescriptorLimit()
{
	rlimit limit{};
	if(getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return -1;
	if(limit.rlim_cur < limit.rlim_max) {
		rlimit raised = limit;
		raised.rlim_cur = limit.rlim_max;
		if(setrlimit(RLIMIT_NOFILE, &raised) == 0)
			limit = raised;
	}
	return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

bool InDescriptorReserve(int fd)
{
	// Read each time: the limit can change while the process runs (prlimit, or the raise
	// at start), and the call costs little beside the socket it guards.
	rlimit limit{};
	if(fd < 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
		return false;
	return static_cast<rlim_t>(fd) + static_cast<rlim_t>(kDescriptorReserve) >= limit.rlim_cur;
}
