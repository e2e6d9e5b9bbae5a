#include "app/core/handoff.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

HANDOFF::HANDOFF() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HANDOFF::~HANDOFF()
{
	if(fd_ >= 0)
		close(fd_);
}

void HANDOFF::Post(std::function<void()> call)
{
	{
		std::lock_guard lock(mutex_);
		calls_.push_back(std::move(call));
	}
	// Adds one to the counter; it cannot overflow at one per call.
	const std::uint64_t one = 1;
	[[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void HANDOFF::RunPosted()
{
	// The counter is cleared before the calls are taken: a post after this line makes the
	// descriptor readable again, so nothing posted is left waiting unnoticed.
	std::uint64_t count;
	[[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count); // EAGAIN: nothing waits
	std::vector<std::function<void()>> calls;
	{
		std::lock_guard lock(mutex_);
		calls.swap(calls_);
	}
	for(auto& call : calls)
		call();
}
