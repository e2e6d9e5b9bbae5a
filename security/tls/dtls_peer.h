#pragma once

// The DTLS sessions of the datagram sockets: DTLS_SESS behind the sockets' DTLS_PEER seam,
// and the factory that makes them. Client sessions offer only the PSK suite with the
// device's key; server sessions exist only for senders that passed the stateless cookie
// exchange, and find a client's key by its PSK identity.

#include <memory>

#include "net/dtls_link.h"
#include "security/tls/dtls_cookie.h"

class CLOCK;
class TLS_SESSION_CACHE;

class DTLS_SESSION_FACTORY final : public DTLS_PEER_FACTORY {
public:
	// clock: drives the retransmission timers; cache: null for the process's session cache.
	explicit DTLS_SESSION_FACTORY(const CLOCK& clock, TLS_SESSION_CACHE* cache = nullptr);

	std::unique_ptr<DTLS_PEER> NewClient(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                     const DTLS_KEYS& keys) override;
	bool Admit(int fd, const sockaddr_storage& peer, socklen_t peerLen, const std::uint8_t* data, size_t len) override;
	std::unique_ptr<DTLS_PEER> NewServer(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                     const DTLS_KEYS& keys) override;

private:
	std::unique_ptr<DTLS_PEER> NewSession(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                      const DTLS_KEYS& keys, bool server);

	const CLOCK& clock_;
	TLS_SESSION_CACHE* cache_;
	DTLS_COOKIE cookie_;
};

// InstallDtlsSessions: from now on every DTLS socket runs its sessions through this
// library. The application calls it once at start.
void InstallDtlsSessions();
