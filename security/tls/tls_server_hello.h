#pragma once

// What a client reads out of a ServerHello (RFC 8446 section 4.1.3, RFC 5246 section
// 7.4.1.3): its fields and the extensions the client acts on. The views point into the
// message, which must outlive the parsed form.

#include <cstdint>
#include <span>
#include <string_view>

struct TLS_SERVER_HELLO {
	std::uint32_t legacyVersion = 0;
	std::string_view random; // 32 bytes
	std::string_view sessionId;
	std::uint32_t suite = 0;
	std::uint32_t compression = 0;
	std::uint32_t selectedVersion = 0; // supported_versions; 0 when absent
	std::string_view keyShare;         // the server's x25519 share
	bool pskSelected = false;          // pre_shared_key names the first (only) identity
	bool sessionTicket = false;        // TLS 1.2: a NewSessionTicket will come
	bool encryptThenMac = false;
};

// ParseServerHello: `body` is the message without its handshake header. Answers 0, or the
// alert for a malformed message (decode_error) or a key share of another group
// (illegal_parameter).
[[nodiscard]] int ParseServerHello(std::span<const std::uint8_t> body, TLS_SERVER_HELLO& out);
