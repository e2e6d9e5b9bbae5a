#include "tests/support/fifo_watch.h"

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <sys/stat.h>

FIFO_WATCH::FIFO_WATCH(std::string path) : path_(std::move(path))
{
	made_ = mkfifo(path_.c_str(), 0600) == 0;
}

FIFO_WATCH::~FIFO_WATCH()
{
	if(made_)
		unlink(path_.c_str());
}

bool FIFO_WATCH::EndsByItself(const std::function<void()>& work, std::chrono::milliseconds limit)
{
	std::atomic<bool> done{false};
	std::atomic<bool> helped{false};
	std::thread watchdog([&] {
		const auto deadline = std::chrono::steady_clock::now() + limit;
		while(!done) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			if(std::chrono::steady_clock::now() < deadline)
				continue;
			// Fails (ENXIO) while no reader waits; a waiting open or read goes on.
			int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if(fd >= 0) {
				helped = true;
				close(fd);
			}
		}
	});
	work();
	done = true;
	watchdog.join();
	return !helped;
}
