/*
 * Carries signal numbers through one process-wide pipe, one byte per signal, from the handler to
 * TakeSignal. CatchSignals makes the pipe before it installs a handler, so the handler has a
 * descriptor to write to.
 */
#include "app/core/signal_pipe.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

extern "C" void OnSignal(int signal)
{
	// The write may change errno, which the interrupted code may be about to read.
	const int saved = errno;
	const unsigned char number = static_cast<unsigned char>(signal);
	(void)!write(pipeFds[1], &number, 1);
	errno = saved;
}

} // namespace

int CatchSignals(std::initializer_list<int> numbers)
{
	if(pipeFds[0] < 0 && pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
		pipeFds[0] = pipeFds[1] = -1;
		return -1;
	}
	for(int number : numbers) {
		struct sigaction action = {};
		action.sa_handler = OnSignal;
		sigemptyset(&action.sa_mask);
		action.sa_flags = SA_RESTART;
		sigaction(number, &action, nullptr);
	}
	return pipeFds[0];
}

int TakeSignal()
{
	unsigned char number = 0;
	if(pipeFds[0] < 0 || read(pipeFds[0], &number, 1) != 1)
		return 0;
	return number;
}
