#pragma once

// QtWaitUntil: WaitUntil for tests of Qt code. Runs the event loop (in slices of at most
// 20 ms) until `done` holds or `timeout` has passed; true when it held.

#include <chrono>
#include <functional>

bool QtWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                 std::chrono::milliseconds pause = std::chrono::milliseconds(0));

// QtWaitSeconds: QtWaitUntil for at most `seconds`, looking every 5 ms.
bool QtWaitSeconds(const std::function<bool()>& done, double seconds);
