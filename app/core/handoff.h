#pragma once

// HANDOFF: carries calls from worker threads to the one thread that owns it (the GUI
// thread of the update checker). A worker posts a call; the owner, woken by Fd() turning
// readable (a socket notifier, poll), runs the posted calls in the order they came. The
// calls wait under a mutex and the wake-up is an eventfd, both of which ThreadSanitizer
// sees, so everything a worker did before posting happens before the call runs.
//
// Calls still waiting when the hand-off is destroyed are dropped, never run: its owner
// joins its workers first, and what they posted last goes with it.

#include <functional>
#include <mutex>
#include <vector>

class HANDOFF {
public:
	HANDOFF();
	~HANDOFF();
	HANDOFF(const HANDOFF&) = delete;
	HANDOFF& operator=(const HANDOFF&) = delete;

	// The descriptor to watch for reading; readable while calls wait.
	int Fd() const { return fd_; }

	// Post: any thread. Queues `call` for the owner and wakes it.
	void Post(std::function<void()> call);

	// RunPosted: the owner, when Fd() is readable. Runs the calls waiting now; one that a
	// call posts (or that arrives meanwhile) wakes the owner again and runs next time.
	void RunPosted();

private:
	int fd_ = -1;
	std::mutex mutex_;
	std::vector<std::function<void()>> calls_; // under mutex_
};
