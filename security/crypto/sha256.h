#pragma once

// SHA-256, FIPS 180-4. The TLS 1.2 PRF, the TLS 1.3 key schedule, certificate signatures.
// Uses the SHA extensions when the processor has them (see cpu_features.h).

#include <cstdint>

constexpr std::uint32_t kSha256Len = 32;

// A running SHA-256 computation; a plain value: a copy continues independently.
struct SHA256_STATE {
	std::uint8_t buffer[64];
	std::uint32_t used; // bytes in buffer
	std::uint64_t bits; // message bits in completed blocks
	std::uint32_t state[8];
};

void Sha256Init(SHA256_STATE& ctx);
// Sha256Update appends `len` bytes; each full 64-byte block is compressed at once.
void Sha256Update(SHA256_STATE& ctx, const void* data, std::uint32_t len);
// Sha256Final pads, appends the length and writes 32 bytes; the context is used up.
void Sha256Final(SHA256_STATE& ctx, std::uint8_t out[kSha256Len]);
// Sha256 is the one-shot form.
void Sha256(std::uint8_t out[kSha256Len], const void* data, std::uint32_t len);

// The compression functions behind Sha256Update: `blocks` whole 64-byte blocks into the
// eight state words. The SHA-extension form may only run where CpuHasShaNi() is true.
void Sha256BlocksPortable(std::uint32_t state[8], const std::uint8_t* data, std::uint32_t blocks);
void Sha256BlocksShaNi(std::uint32_t state[8], const std::uint8_t* data, std::uint32_t blocks);
// The round constants of FIPS 180-4 section 4.2.2.
extern const std::uint32_t kSha256K[64];
