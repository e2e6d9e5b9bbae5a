#pragma once

// The file and network helpers of the script commands D, V and WAITIP.

#include <string>

// Deletes a folder with everything in it, or a file. A link is removed itself: neither the
// link given nor a link met inside a folder leads the deletion to what it points at.
void DeletePath(const std::string& path);

// Creates `path` as a new, empty file open for writing and gives its descriptor, -1 when
// that fails. Whatever held the name is removed first and never written through: a link
// of that name, symbolic or hard, is replaced and the file it led to stays as it was.
int CreateReplacing(const std::string& path);

// Copies the file `from` to a new file `to`, made by CreateReplacing.
bool CopyReplacing(const std::string& from, const std::string& to);

// True when both paths name one file (device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

// True when both files open, have the same size and the same bytes.
bool CompareFiles(const std::string& a, const std::string& b);

// Tries a TCP connection to `host`:`port` every 200 ms until one succeeds (closed at once:
// true) or `limitMs` have passed (false).
bool WaitConnect(const std::string& host, int port, int limitMs);
