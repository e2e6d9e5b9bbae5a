#pragma once

// What a server reads out of a ClientHello (RFC 8446 section 4.1.2, RFC 5246 section
// 7.4.1.2, RFC 6347 section 4.2.1) and the protocol version it answers with. The views
// point into the message, which must outlive the parsed form.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct TLS_CLIENT_HELLO {
	std::uint32_t legacyVersion = 0;
	std::string_view random;
	std::string_view sessionId;
	std::string_view cookie;           // DTLS only
	std::vector<std::uint32_t> suites; // in the client's order of preference
	std::string_view compression;
	std::vector<std::uint32_t> versions; // supported_versions
	std::vector<std::uint32_t> sigAlgs;  // signature_algorithms
	bool sigAlgsSeen = false;
	std::string_view x25519Share;  // the first 32-byte x25519 key_share entry
	std::string_view pskExtension; // the body of pre_shared_key
	bool pskDheKe = false;         // psk_key_exchange_modes offers psk_dhe_ke
	bool pskNotLast = false;       // pre_shared_key came before another extension
	bool encryptThenMac = false;
	bool secureRenegotiation = false; // the signalling suite or renegotiation_info
};

// ParseClientHello: `body` is the message without its handshake header. Answers 0, or the
// alert that refuses a malformed message (a pre_shared_key that is not the last extension
// is still parsed: its check belongs to the caller).
[[nodiscard]] int ParseClientHello(const std::uint8_t* body, std::size_t length, bool dtls, TLS_CLIENT_HELLO& out);

// ChooseServerVersion: the highest version both sides speak (RFC 8446 section 4.2.1, RFC
// 5246 appendix E.1); 0 when there is none or the legacy version is out of range.
[[nodiscard]] std::uint32_t ChooseServerVersion(const TLS_CLIENT_HELLO& hello, bool dtls);
