#pragma once

// Where a fuzzed device's own sends (acknowledgements, follow-ups, restarts) go: a loopback
// socket nobody reads, emptied on every call.

#include <cstdint>
#include <string>

#include <sys/socket.h>

#include "net/skt.h"

inline int LoopbackSinkPort()
{
	static SKT sink;
	static int port = [] {
		std::string lo = "127.0.0.1";
		if(!sink.Open(0, false, false, &lo, 0))
			return 9;
		SOCK_ADDR a;
		a.Len = sizeof a.Storage;
		getsockname(sink.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
		return a.Port();
	}();
	std::uint8_t buf[2048];
	while(sink.Recv(buf, sizeof buf) > 0) {
	}
	return port;
}
