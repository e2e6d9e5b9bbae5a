#pragma once

// TLS_RECORD_KEYS: the protection state of one direction of a TLS engine: the cipher holder
// with its key, the fixed IV part, the MAC key, and how records are protected (RFC 8446
// section 5.2, RFC 5288, RFC 6655, RFC 5246 section 6.2.3.2, RFC 7366).

#include <cstdint>
#include <string>

#include "security/crypto/cryption.h"

enum class TLS_PROTECTION {
	NONE,
	TLS13_GCM, // nonce = IV XOR sequence; inner content type
	AEAD_GCM,  // TLS 1.2: 4-byte implicit IV + 8-byte explicit nonce
	AEAD_CCM,  // TLS 1.2: the same nonce layout, tag of the suite's length
	CBC_HMAC,  // MAC-then-encrypt or, with encrypt_then_mac, encrypt-then-MAC
};

struct TLS_RECORD_KEYS {
	TLS_PROTECTION kind = TLS_PROTECTION::NONE;
	CRYPTION cipher;
	std::string key;
	std::string iv;     // TLS 1.3: 12 bytes; AEAD: the 4-byte implicit part; CBC: TLS 1.0 chaining
	std::string macKey; // CBC only: 20 (SHA-1) or 32 (SHA-256) bytes
	std::uint32_t tagLen = 0;
	std::uint32_t macLen = 0;

	TLS_RECORD_KEYS() = default;
	TLS_RECORD_KEYS(const TLS_RECORD_KEYS&) = delete;
	TLS_RECORD_KEYS& operator=(const TLS_RECORD_KEYS&) = delete;
	~TLS_RECORD_KEYS();

	static constexpr char kZeroNonce[12] = {};

	// Install: takes the keys of one direction; false when the cipher cannot be made.
	[[nodiscard]] bool Install(TLS_PROTECTION kind, std::string key, std::string iv, std::string macKey,
	                           std::uint32_t tagLen);
	void Wipe();
};
