#pragma once

// One epoll set holding every socket the main loop must read: device sockets, discovery
// and listening sockets. The application watches the set's own descriptor, which becomes
// readable whenever any member is, and then runs its poll step; so idle CPU stays near
// zero and a datagram is handled as soon as it arrives.

class POLL_SET {
public:
	POLL_SET();
	~POLL_SET();
	POLL_SET(const POLL_SET&) = delete;
	POLL_SET& operator=(const POLL_SET&) = delete;

	// Watches `fd` for readability; false when the kernel refuses it.
	bool Add(int fd);
	// Stops watching `fd` (call before closing it).
	void Remove(int fd);
	// The set's descriptor: readable while any member is.
	int Fd() const { return epfd_; }
	// How many members are readable now (never blocks).
	int Drain();

private:
	int epfd_ = -1;
};

// The process-wide set the main loop watches.
POLL_SET& ThePollSet();
