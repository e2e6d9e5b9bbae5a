#pragma once

// The stateless cookie exchange of a DTLS server (RFC 6347 section 4.2.1). A ClientHello
// from a sender without a session is answered with a HelloVerifyRequest carrying
//   cookie = HMAC-SHA256(secret, sender address and port, client version, random,
//                        session id, cipher suites, compression methods)
// and only a ClientHello that returns that cookie gets a session. The secret is random
// per process; nothing is kept per sender.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The parts of a DTLS ClientHello the exchange needs; views into the datagram.
struct DTLS_HELLO_VIEW {
	std::uint64_t recordSeq = 0; // the record's 48-bit sequence number (epoch 0)
	std::uint32_t messageSeq = 0;
	std::string_view body;    // the message body (after the 12-byte header)
	std::string_view version; // client_version, 2 bytes
	std::string_view random;  // 32 bytes
	std::string_view sessionId;
	std::string_view cookie;
	std::string_view suites;      // the vector with its length
	std::string_view compression; // the vector with its length
};

// ParseDtlsClientHello: the datagram's first record is an epoch-0 handshake record holding
// one whole (unfragmented) ClientHello.
[[nodiscard]] bool ParseDtlsClientHello(const std::uint8_t* data, std::size_t length, DTLS_HELLO_VIEW& out);

class DTLS_COOKIE {
public:
	static constexpr std::size_t kLength = 32;

	DTLS_COOKIE();
	~DTLS_COOKIE();
	DTLS_COOKIE(const DTLS_COOKIE&) = delete;
	DTLS_COOKIE& operator=(const DTLS_COOKIE&) = delete;

	// Make: this sender's cookie for the hello; empty for an address of no IP family.
	[[nodiscard]] std::string Make(const sockaddr_storage& peer, socklen_t peerLen, const DTLS_HELLO_VIEW& hello) const;
	[[nodiscard]] bool Check(const sockaddr_storage& peer, socklen_t peerLen, const DTLS_HELLO_VIEW& hello) const;

private:
	std::uint8_t secret_[32];
};

// HelloVerifyRequest: the record answering `hello` (its record and message sequence
// numbers copied, version DTLS 1.0 as RFC 6347 section 4.2.1 advises).
[[nodiscard]] std::string HelloVerifyRequest(const DTLS_HELLO_VIEW& hello, std::string_view cookie);
