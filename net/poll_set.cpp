#include "net/poll_set.h"

#include <cerrno>
#include <unistd.h>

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

void POLL_SET::Remove(int fd)
{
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

POLL_SET& ThePollSet()
{
	static POLL_SET set;
	return set;
}
