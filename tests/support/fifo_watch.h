#pragma once

#include <chrono>
#include <functional>
#include <string>

// A FIFO that nothing writes to, made at `path` and removed again. Code that opens or reads
// it waits for a writer for ever: EndsByItself runs such code with a watchdog that, once
// `limit` has passed, opens the FIFO for writing and closes it again until the code
// returns (a waiting reader then reads an empty file), so that the test ends either way.
class FIFO_WATCH {
public:
	explicit FIFO_WATCH(std::string path);
	~FIFO_WATCH();
	FIFO_WATCH(const FIFO_WATCH&) = delete;
	FIFO_WATCH& operator=(const FIFO_WATCH&) = delete;

	bool Made() const { return made_; }
	// Runs `work` on this thread; true when it returned before the watchdog had to help.
	[[nodiscard]] bool EndsByItself(const std::function<void()>& work,
	                                std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
	std::string path_;
	bool made_ = false;
};
