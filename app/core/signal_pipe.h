#pragma once

// Turns process signals into bytes on a pipe, so that they are handled in the event loop
// like any other input: the handler only writes the signal's number (a single write(),
// safe in a signal handler); everything else happens where the read end is watched.

#include <initializer_list>

// Catches the signals `numbers` from now on; the read end of the pipe (non-blocking, close-on-exec),
// or -1 when it cannot be made. Further calls add signals and return the same descriptor.
int CatchSignals(std::initializer_list<int> numbers);

// The next signal number waiting on the pipe, or 0 when none is waiting.
int TakeSignal();
