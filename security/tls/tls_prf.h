#pragma once

// The pseudo-random functions of TLS: the P_hash expansion and PRFs of TLS 1.0-1.2
// (RFC 2246 section 5, RFC 5246 section 5) and HKDF with the TLS 1.3 label form (RFC 5869,
// RFC 8446 section 7.1). Pure functions of their inputs; secrets go in and out as byte
// strings.

#include <cstdint>
#include <string>
#include <string_view>

// PHashMd5, PHashSha1, PHashSha256: P_hash(secret, seed) of RFC 2246 section 5 with
// HMAC-MD5, HMAC-SHA1 or HMAC-SHA256, cut to `length` bytes.
[[nodiscard]] std::string PHashMd5(std::size_t length, std::string_view secret, std::string_view seed);
[[nodiscard]] std::string PHashSha1(std::size_t length, std::string_view secret, std::string_view seed);
[[nodiscard]] std::string PHashSha256(std::size_t length, std::string_view secret, std::string_view seed);

// Tls10Prf: the TLS 1.0/1.1 PRF: P_MD5 over the first half of the secret XOR P_SHA1 over
// the second, each over label + seed. With an odd secret length the halves share the
// middle byte (RFC 2246 section 5).
[[nodiscard]] std::string Tls10Prf(std::size_t length, std::string_view secret, std::string_view label,
                                   std::string_view seed);
// Tls12Prf: the TLS 1.2 PRF, P_SHA256 over label + seed (every suite here uses SHA-256).
[[nodiscard]] std::string Tls12Prf(std::size_t length, std::string_view secret, std::string_view label,
                                   std::string_view seed);
// TlsPrf: the PRF the negotiated version uses: TLS 1.0, 1.1 and DTLS 1.0 the old one, TLS
// 1.2 and DTLS 1.2 the SHA-256 one. Any other version gives an empty string.
[[nodiscard]] std::string TlsPrf(std::uint32_t version, std::size_t length, std::string_view secret,
                                 std::string_view label, std::string_view seed);

// HkdfExtract: HMAC-SHA256 with the salt as key (RFC 5869 section 2.2; note the order:
// salt first, input keying material second).
[[nodiscard]] std::string HkdfExtract(std::string_view salt, std::string_view ikm);
// HkdfExpand: HKDF-Expand with HMAC-SHA256 (RFC 5869 section 2.3). Empty when `length`
// exceeds 255 blocks.
[[nodiscard]] std::string HkdfExpand(std::string_view prk, std::string_view info, std::size_t length);
// HkdfExpandLabel: HKDF-Expand-Label of RFC 8446 section 7.1; the label is given without
// its "tls13 " prefix.
[[nodiscard]] std::string HkdfExpandLabel(std::string_view secret, std::string_view label, std::string_view context,
                                          std::size_t length);
// Sha256Of: the SHA-256 digest of `data` as a 32-byte string.
[[nodiscard]] std::string Sha256Of(std::string_view data);
// HmacSha256Of: HMAC-SHA256(key, data) as a 32-byte string.
[[nodiscard]] std::string HmacSha256Of(std::string_view key, std::string_view data);
// TlsPskBinder: the binder of a resumption PSK (RFC 8446 section 4.2.11.2) over the
// ClientHello from its handshake header up to, not including, the binders list.
[[nodiscard]] std::string TlsPskBinder(std::string_view psk, std::string_view partialHello);
// TlsRandom: n bytes from the system's cryptographically secure random source.
[[nodiscard]] std::string TlsRandom(std::size_t n);
