#pragma once

// One epoll set holding every socket the main loop must read: device sockets, discovery
// and listening sockets. The application watches the set's own descriptor, which becomes
// readable whenever any member is, and then runs its poll step; so idle CPU stays near
// zero and a datagram is handled as soon as it arrives. A member may name its owner: the
// poll step then calls that owner for the members the kernel reports ready, and for no
// other, so a turn costs what is ready, not what is open.

#include <functional>
#include <unordered_map>

class POLL_SET {
public:
	using READY = std::function<void()>;

	POLL_SET();
	~POLL_SET();
	POLL_SET(const POLL_SET&) = delete;
	POLL_SET& operator=(const POLL_SET&) = delete;

	// Watches `fd` for readability; false when the kernel refuses it. Without an owner the
	// member is read by its holder's own poll step.
	bool Add(int fd);
	// Watches `fd` and calls `onReady` from Dispatch whenever it is readable.
	bool Watch(int fd, READY onReady);
	// Stops watching `fd` (call before closing it).
	void Remove(int fd);
	// The set's descriptor: readable while any member is.
	int Fd() const { return epfd_; }
	// How many members are readable now (never blocks).
	int Drain();
	// Calls the owner of every member that is readable now, at most `maxEvents` of them
	// (never blocks); the number of ready members reported. An owner may add or remove
	// members, itself included.
	int Dispatch(int maxEvents = 256);

private:
	int epfd_ = -1;
	std::unordered_map<int, READY> owners_;
};

// The process-wide set the main loop watches.
POLL_SET& ThePollSet();
