#pragma once

// Test plumbing for DTLS sessions: loopback UDP sockets, a socket-like driver that feeds a
// session its datagrams as the device socket does, and a lossy link that drops the first
// copy of every handshake datagram and then a seeded share at random.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "net/dtls_link.h"

// A non-blocking UDP socket bound to 127.0.0.1 on a free port.
struct UDP_END {
	UDP_END();
	~UDP_END();
	UDP_END(const UDP_END&) = delete;
	UDP_END& operator=(const UDP_END&) = delete;

	int fd = -1;
	sockaddr_storage addr{};
	socklen_t len = 0;
	int Port() const;
	// One datagram within timeoutMs (empty when none); the sender into `from` when given.
	std::string Recv(int timeoutMs, sockaddr_storage* from = nullptr, socklen_t* fromLen = nullptr) const;
	void SendTo(const std::string& datagram, const sockaddr_storage& to, socklen_t toLen) const;
};

sockaddr_storage LoopbackAddr(int port, socklen_t* len);

// Feeds one datagram to a session as the socket does and answers its application data
// ("" when none); `failed` is set when the handshake failed.
std::string FeedDatagram(DTLS_PEER& peer, const std::string& datagram, bool* failed);

// Decides which handshake datagrams get lost: the first copy of each (keyed by direction,
// content type, epoch and, in epoch 0, the first message's type and sequence), then
// `lossPercent` of the rest. Application data and alerts always pass.
class LOSSY_LINK {
public:
	LOSSY_LINK(unsigned seed, int lossPercent) : rng_(seed), loss_(lossPercent) {}
	bool Drop(int direction, const std::string& datagram);
	int dropped = 0;

private:
	std::mt19937 rng_;
	int loss_;
	std::set<std::tuple<int, int, int, int, int>> seen_;
};
