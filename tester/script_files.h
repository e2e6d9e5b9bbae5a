#pragma once

// The file and network helpers of the script commands D, V and WAITIP.

#include <string>

// Deletes a folder with everything in it, or a file. A link is removed itself: neither the
// link given nor a link met inside a folder leads the deletion to what it points at.
void DeletePath(const std::string& path);

// True when both files open, have the same size and the same bytes.
bool CompareFiles(const std::string& a, const std::string& b);

// Tries a TCP connection to `host`:`port` every 200 ms until one succeeds (closed at once:
// true) or `limitMs` have passed (false).
bool WaitConnect(const std::string& host, int port, int limitMs);
