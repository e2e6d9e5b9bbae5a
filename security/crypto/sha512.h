#pragma once

// SHA-512 and SHA-384, FIPS 180-4: the digests of sha512WithRSAEncryption and
// sha384WithRSAEncryption certificate signatures. SHA-384 is SHA-512 from its own initial
// values, cut to 48 bytes (section 6.5).

#include <cstdint>

constexpr std::uint32_t kSha384Len = 48;
constexpr std::uint32_t kSha512Len = 64;

// A running SHA-512 or SHA-384 computation; a plain value: a copy continues independently.
struct SHA512_STATE {
	std::uint8_t buffer[128];
	std::uint32_t used; // bytes in buffer
	std::uint64_t bits; // message bits in completed blocks (messages stay below 2^64 bits)
	std::uint64_t state[8];
};
// SHA-384 runs on the same state; only Init and Final differ.
using SHA384_STATE = SHA512_STATE;

void Sha512Init(SHA512_STATE& ctx);
// Sha512Update appends `len` bytes; each full 128-byte block is compressed at once.
void Sha512Update(SHA512_STATE& ctx, const void* data, std::uint32_t len);
// Sha512Final pads, appends the length and writes 64 bytes; the context is used up.
void Sha512Final(SHA512_STATE& ctx, std::uint8_t out[kSha512Len]);
// Sha512 is the one-shot form.
void Sha512(std::uint8_t out[kSha512Len], const void* data, std::uint32_t len);

void Sha384Init(SHA384_STATE& ctx);
void Sha384Update(SHA384_STATE& ctx, const void* data, std::uint32_t len);
// Sha384Final writes the first 48 bytes of the final state; the context is used up.
void Sha384Final(SHA384_STATE& ctx, std::uint8_t out[kSha384Len]);
void Sha384(std::uint8_t out[kSha384Len], const void* data, std::uint32_t len);

// The compression function behind Sha512Update: `blocks` whole 128-byte blocks into the
// eight state words (FIPS 180-4 section 6.4.2).
void Sha512Blocks(std::uint64_t state[8], const std::uint8_t* data, std::uint32_t blocks);
