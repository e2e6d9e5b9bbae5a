#pragma once

// The process's limit of open descriptors. Every device has a socket of its own, and a
// desktop session's soft limit (often 1,024) is below what a thousand devices need; the
// hard limit is what the administrator allows, so the soft one is raised to it at start.

// Raises the soft limit to the hard limit; the soft limit in force afterwards (-1 when it
// cannot be read). Unlimited hard limits are kept as they are.
long RaiseDescriptorLimit();

// Descriptors our sockets leave to everything else: the toolkit's wake-up pipes and
// connections, the threads' event loops and look-ups, the files and the database. A socket
// that would eat into them is not made, and its owner waits as it does for any socket that
// cannot be opened.
inline constexpr long kDescriptorReserve = 64;

// True when the descriptor `fd`, just made, lies among the top kDescriptorReserve of the
// soft limit. The system hands out the lowest free number, so every descriptor below `fd`
// is taken and fewer than the reserve would stay free if a socket kept it.
bool InDescriptorReserve(int fd);
