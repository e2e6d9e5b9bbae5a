#pragma once

// X25519 (RFC 7748): Diffie-Hellman on Curve25519 in Montgomery form, p = 2^255 - 19.
// On x86-64 with MULX and ADX the field works on four 64-bit limbs (x25519_fe64.h); the
// portable path on five 51-bit limbs with 128-bit products. The scalar bits choose the
// ladder's swaps through masks, never through branches.

#include <cstdint>

// X25519: out = X25519(privateKey, peerU). The key is clamped on a copy; bit 255 of the
// peer's u-coordinate is ignored. Returns false when the shared secret is all zeros (a
// peer point of small order), which a TLS 1.3 handshake must refuse (RFC 8446 section
// 7.4.2); out holds the zeros then.
[[nodiscard]] bool X25519(std::uint8_t out[32], const std::uint8_t privateKey[32], const std::uint8_t peerU[32]);

// X25519PublicKey: X25519 of the key with the base point u = 9.
void X25519PublicKey(std::uint8_t out[32], const std::uint8_t privateKey[32]);
