#pragma once

// The seam through which DTLS sessions (RFC 6347) run inside an SKT. The socket owns one
// session per peer over its one datagram socket: a client session per destination it sends
// to and a server session per sender it hears from. The sessions themselves live in the
// security library, which installs a factory at start-up; without one a DTLS socket sends
// nothing and reads nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sys/socket.h>

// The keys a new session is given; secrets, never logged.
struct DTLS_KEYS {
	std::string PskKey;
	std::string PskId;
	// Server sessions: the key of a client's PSK identity, empty when the identity is unknown
	// (the client then gets no session). Unset: PskKey for any identity.
	std::function<std::string(std::string_view identity)> PskLookup;
};

// One DTLS session with one peer. It shares the socket's descriptor (and never closes it):
// it sends its records itself with sendto, and reads the datagrams that the socket feeds it.
class DTLS_PEER {
public:
	virtual ~DTLS_PEER() = default;

	enum MODE { kConnecting = 1, kAccepting = 2, kConnected = 3 };
	virtual int Mode() const = 0;
	// Alert code of the failure that ended the handshake, 0 none.
	virtual int Alert() const = 0;

	// Hands over one datagram received from the peer; the following steps read it. The bytes
	// belong to the socket and are valid only until its receive call returns, which first
	// drives the session until Unread() is 0 or a step consumes nothing, then feeds nullptr.
	virtual void Feed(const std::uint8_t* data, size_t len) = 0;
	virtual size_t Unread() const = 0;
	// One handshake step (sends what it must); false when the handshake failed.
	virtual bool Handshake() = 0;
	// Application data of the fed record: its length, 0 when it held none, negative on failure.
	virtual int RecvData(std::uint8_t* out, size_t size) = 0;
	// Sends `len` bytes of application data as one record; the bytes written, negative on failure.
	virtual int WriteData(const std::uint8_t* data, size_t len) = 0;
	// Drives the retransmission timer of the handshake (RFC 6347 section 4.2.4): resends the
	// last flight when it is due. False when the handshake has given up.
	virtual bool Tick() = 0;
};

class DTLS_PEER_FACTORY {
public:
	virtual ~DTLS_PEER_FACTORY() = default;
	// A client session to `peer` that starts with its ClientHello on the first step.
	virtual std::unique_ptr<DTLS_PEER> NewClient(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                             const DTLS_KEYS& keys) = 0;
	// The stateless cookie exchange (RFC 6347 section 4.2.1) for a datagram from a sender that
	// has no session yet: true when it is a ClientHello carrying a valid cookie for this
	// sender. A ClientHello without one is answered with a HelloVerifyRequest; anything else is
	// dropped. Nothing is kept for the sender either way.
	virtual bool Admit(int fd, const sockaddr_storage& peer, socklen_t peerLen, const std::uint8_t* data,
	                   size_t len) = 0;
	// A server session for an admitted sender; it is fed the admitted ClientHello next.
	virtual std::unique_ptr<DTLS_PEER> NewServer(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                             const DTLS_KEYS& keys) = 0;
};

// Installs the factory the sockets use (nullptr: none).
void SetDtlsFactory(DTLS_PEER_FACTORY* factory);
DTLS_PEER_FACTORY* GetDtlsFactory();
