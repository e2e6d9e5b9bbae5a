#pragma once

// Waiting on the GUI thread for a device to answer without freezing the windows: while it
// waits the event loop runs (windows repaint, timers and sockets are served), user input is
// held back until the wait ends, and the pointer shows that the application is busy.

#include <chrono>
#include <functional>

// Runs `step` up to `steps` times, `gap` apart, until `done` holds. True when `done` holds,
// also when it does already before the first step (no wait then).
bool BusyWait(const std::function<bool()>& done, const std::function<void()>& step, int steps,
              std::chrono::milliseconds gap);
