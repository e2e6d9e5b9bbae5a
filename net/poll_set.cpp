#include "net/poll_set.h"

#include <cerrno>
#include <unistd.h>
#include <algorithm>

#include <sys/epoll.h>

POLL_SET::POLL_SET()
{
	epfd_ = epoll_create1(EPOLL_CLOEXEC);
}

POLL_SET::~POLL_SET()
{
	if(epfd_ >= 0)
		close(epfd_);
}

bool POLL_SET::Add(int fd)
{
	if(epfd_ < 0 || fd < 0)
		return false;
	epoll_event ev{};
	ev.events = EPOLLIN;
	ev.data.fd = fd;
	if(epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) == 0)
		return true;
	return errno == EEXIST;
}

bool POLL_SET::Watch(int fd, READY onReady)
{
	if(!Add(fd))
		return false;
	if(onReady)
		owners_[fd] = std::move(onReady);
	else
		owners_.erase(fd);
	return true;
}

void POLL_SET::Remove(int fd)
{
	if(fd >= 0)
		owners_.erase(fd);
	if(epfd_ >= 0 && fd >= 0)
		epoll_ctl(epfd_, EPOLL_CTL_DEL, fd, nullptr);
}

int POLL_SET::Drain()
{
	if(epfd_ < 0)
		return 0;
	epoll_event events[64];
	int n = epoll_wait(epfd_, events, 64, 0);
	return n < 0 ? 0 : n;
}

int POLL_SET::Dispatch(int maxEvents)
{
	constexpr int kMaxEvents = 256;
	if(epfd_ < 0 || maxEvents < 1)
		return 0;
	epoll_event events[kMaxEvents];
	int n = epoll_wait(epfd_, events, std::min(maxEvents, kMaxEvents), 0);
	for(int i = 0; i < n; i++) {
		// Looked up afresh for every event: an earlier owner may have closed this member.
		auto it = owners_.find(events[i].data.fd);
		if(it == owners_.end())
			continue;
		READY ready = it->second; // the owner may remove itself while it runs
		ready();
	}
	return n < 0 ? 0 : n;
}

POLL_SET& ThePollSet()
{
	static POLL_SET set;
	return set;
}
