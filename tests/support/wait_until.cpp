#include "tests/support/wait_until.h"

#include <thread>

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const std::function<void()>& step,
               std::chrono::milliseconds pause)
{
	auto end = std::chrono::steady_clock::now() + timeout;
	while(!done()) {
		if(std::chrono::steady_clock::now() >= end)
			return done();
		if(step)
			step();
		if(pause.count() > 0)
			std::this_thread::sleep_for(pause);
	}
	return true;
}
