#pragma once

// MD5, RFC 1321. Only for the protocols that still name it (TLS 1.0/1.1 transcripts and
// PRF, HMAC-MD5); never for anything that needs collision resistance.

#include <cstdint>

constexpr std::uint32_t kMd5Len = 16;

// A running MD5 computation; a plain value: a copy continues independently.
struct MD5_STATE {
	std::uint8_t buffer[64];
	std::uint32_t used; // bytes in buffer
	std::uint64_t bits; // message bits in completed blocks
	std::uint32_t state[4];
};

void Md5Init(MD5_STATE& ctx);
// Md5Update appends `len` bytes; each full 64-byte block is compressed at once.
void Md5Update(MD5_STATE& ctx, const void* data, std::uint32_t len);
// Md5Final pads, appends the length and writes 16 bytes; the context is used up.
void Md5Final(MD5_STATE& ctx, std::uint8_t out[kMd5Len]);
// Md5Transform compresses one 64-byte block into the state words.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]);
// Md5 is the one-shot form.
void Md5(std::uint8_t out[kMd5Len], const void* data, std::uint32_t len);
