#pragma once

// Two network namespaces joined by a veth pair, made for one test program and deleted
// with it, so discovery can send real multicast without any packet leaving the machine:
//
//   namespace "peer"  v0 10.99.0.1/24 (+ 10.99.0.3)  <-- veth -->  namespace "ours"  v0 10.99.0.2/24
//
// Both ends have IPv6 link-local addresses (duplicate address detection off, so they work
// at once) and the loopback up. The calling thread moves between the namespaces with ENTER.

#include <string>
#include <vector>

#include <sys/types.h>

class NET_NAMESPACES {
public:
	NET_NAMESPACES();
	~NET_NAMESPACES();
	NET_NAMESPACES(const NET_NAMESPACES&) = delete;
	NET_NAMESPACES& operator=(const NET_NAMESPACES&) = delete;

	// Empty when the pair is ready; otherwise why not (no root, no ip netns).
	const std::string& Error() const { return error_; }
	const std::string& Peer() const { return peer_; }
	const std::string& Ours() const { return ours_; }

	// Starts a program inside a namespace; stopped (SIGTERM, then reaped) by the destructor.
	pid_t Spawn(const std::string& ns, const std::vector<std::string>& argv);
	void StopAll();

	// Moves the calling thread into a namespace for its lifetime, then back.
	class ENTER {
	public:
		explicit ENTER(const std::string& ns);
		~ENTER();
		ENTER(const ENTER&) = delete;
		ENTER& operator=(const ENTER&) = delete;
		bool Ok() const { return ok_; }

	private:
		int home_ = -1;
		bool ok_ = false;
	};

private:
	bool Run(const std::string& command);
	void RemoveStale();

	std::string peer_, ours_, error_;
	std::vector<pid_t> children_;
};
