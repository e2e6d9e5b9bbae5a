#pragma once

// PBKDF2 (RFC 8018 section 5.2) with HMAC-SHA1 or HMAC-SHA256 as the pseudo-random
// function: the key derivation of encrypted PKCS #8 keys.

#include <cstdint>
#include <string>
#include <string_view>

enum class PBKDF2_PRF { kHmacSha1, kHmacSha256 };

// Pbkdf2: dkLen bytes derived from password and salt; empty for zero iterations.
[[nodiscard]] std::string Pbkdf2(PBKDF2_PRF prf, std::string_view password, std::string_view salt,
                                 std::uint32_t iterations, std::uint32_t dkLen);

