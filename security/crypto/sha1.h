#pragma once

// SHA-1, FIPS 180-4. Used by TLS 1.0-1.2 transcripts and MACs, encrypted-PEM key
// derivation (HMAC-SHA1) and old certificate signatures.

#include <cstdint>

constexpr std::uint32_t kSha1Len = 20;

// A running SHA-1 computation; a plain value: a copy continues independently.
struct SHA1_STATE {
	std::uint8_t buffer[64];
	std::uint32_t used; // bytes in buffer
	std::uint64_t bits; // message bits in completed blocks
	std::uint32_t state[5];
	std::uint32_t k[4]; // the four round constants, set by Sha1Init
};

void Sha1Init(SHA1_STATE& ctx);
// Sha1Update appends `len` bytes; each full 64-byte block is compressed at once.
void Sha1Update(SHA1_STATE& ctx, const void* data, std::uint32_t len);
// Sha1Final pads, appends the length and writes 20 bytes; the context is used up.
void Sha1Final(SHA1_STATE& ctx, std::uint8_t out[kSha1Len]);
// Sha1 is the one-shot form.
void Sha1(std::uint8_t out[kSha1Len], const void* data, std::uint32_t len);
