#pragma once

// WaitUntil: the one way tests wait for something that happens elsewhere (a peer process,
// a socket, a worker thread, the Qt event loop), bounded in time and never a bare sleep.

#include <chrono>
#include <functional>

// WaitUntil checks `done` until it holds or `timeout` has passed; true when it held (the
// last check comes after the time is up). Between checks it runs `step` when given (polls
// sockets, pumps a relay, processes Qt events: pass QCoreApplication::processEvents) and
// then sleeps `pause`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& step = {}, std::chrono::milliseconds pause = std::chrono::milliseconds(10));
