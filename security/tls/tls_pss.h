#pragma once

// EMSA-PSS encoding (RFC 8017 section 9.1.1) with SHA-256, MGF1-SHA-256 and a 32-byte
// salt, as TLS 1.3 signs its CertificateVerify with rsa_pss_rsae_sha256 (RFC 8446 section
// 4.2.3). Verification is RsaPssVerifySha256 (security/rsa.h).

#include <cstddef>
#include <string>
#include <string_view>

// RsaPssSha256Encode: the encoded message for a modulus of `modulusBytes` bytes (whose top
// byte is non-zero), as exactly that many bytes (a leading zero byte when the modulus bit
// length is 1 mod 8), ready for the private-key operation. The salt comes from the
// system's random source. Empty when the hash is not 32 bytes or the modulus is too short.
[[nodiscard]] std::string RsaPssSha256Encode(std::string_view messageHash, std::size_t modulusBytes,
                                             unsigned modulusTopByte = 0x80);
