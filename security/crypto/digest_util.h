#pragma once

// Shared plumbing of the Merkle–Damgård digests (MD5, SHA-1, SHA-256, SHA-384/512): the
// block buffer, the final padding and the byte-order loads and stores (X25519 uses the
// little-endian ones). Internal to security/.

#include <cstdint>
#include <cstring>

#include <string.h>

namespace digest_detail {

inline std::uint32_t Rotl(std::uint32_t x, int n)
{
	return (x << n) | (x >> (32 - n));
}
inline std::uint32_t Rotr(std::uint32_t x, int n)
{
	return (x >> n) | (x << (32 - n));
}

inline std::uint32_t LoadBe32(const std::uint8_t* p)
{
	return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v)
{
	p[0] = std::uint8_t(v >> 24);
	p[1] = std::uint8_t(v >> 16);
	p[2] = std::uint8_t(v >> 8);
	p[3] = std::uint8_t(v);
}
inline std::uint64_t Rotr64(std::uint64_t x, int n)
{
	return (x >> n) | (x << (64 - n));
}
inline std::uint64_t LoadBe64(const std::uint8_t* p)
{
	return std::uint64_t(LoadBe32(p)) << 32 | LoadBe32(p + 4);
}
inline void StoreBe64(std::uint8_t* p, std::uint64_t v)
{
	StoreBe32(p, std::uint32_t(v >> 32));
	StoreBe32(p + 4, std::uint32_t(v));
}
inline std::uint64_t LoadLe64(const std::uint8_t* p)
{
	std::uint64_t v = 0;
	for(int i = 7; i >= 0; --i)
		v = v << 8 | p[i];
	return v;
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v)
{
	for(int i = 0; i < 8; ++i)
		p[i] = std::uint8_t(v >> (8 * i));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p)
{
	return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v)
{
	p[0] = std::uint8_t(v);
	p[1] = std::uint8_t(v >> 8);
	p[2] = std::uint8_t(v >> 16);
	p[3] = std::uint8_t(v >> 24);
}

// The block size of a context: the size of its buffer (64 bytes, 128 for SHA-384/512).
template <class CTX>
constexpr std::uint32_t kBlockBytes = sizeof(CTX::buffer);

// Appends bytes to a context; `blocks(state, data, n)` compresses n whole blocks. Whole
// blocks of the input are compressed straight from it.
template <class CTX, class BLOCKS>
void Update(CTX& ctx, const void* data, std::uint32_t len, BLOCKS blocks)
{
	constexpr std::uint32_t kBlock = kBlockBytes<CTX>;
	if(len == 0)
		return; // `data` may then be null, which memcpy must never see
	const auto* in = static_cast<const std::uint8_t*>(data);
	if(ctx.used > 0) {
		std::uint32_t take = kBlock - ctx.used < len ? kBlock - ctx.used : len;
		std::memcpy(ctx.buffer + ctx.used, in, take);
		ctx.used += take;
		in += take;
		len -= take;
		if(ctx.used < kBlock)
			return;
		blocks(ctx, ctx.buffer, 1);
		ctx.bits += kBlock * 8;
		ctx.used = 0;
	}
	if(len >= kBlock) {
		std::uint32_t n = len / kBlock;
		blocks(ctx, in, n);
		ctx.bits += std::uint64_t(n) * kBlock * 8;
		in += size_t(n) * kBlock;
		len -= n * kBlock;
	}
	if(len > 0) {
		std::memcpy(ctx.buffer, in, len);
		ctx.used = len;
	}
}

// Pads the message (0x80, zeros, the bit count; big-endian unless `littleEndian`) and
// compresses the last one or two blocks. The count field is 8 bytes in a 64-byte block and
// 16 in a 128-byte one (FIPS 180-4 section 5.1.2); a 64-bit count fills its low half.
template <class CTX, class BLOCKS>
void Pad(CTX& ctx, bool littleEndian, BLOCKS blocks)
{
	constexpr std::uint32_t kBlock = kBlockBytes<CTX>;
	constexpr std::uint32_t kCountAt = kBlock - kBlock / 8;
	std::uint64_t bits = ctx.bits + std::uint64_t(ctx.used) * 8;
	ctx.buffer[ctx.used++] = 0x80;
	if(ctx.used > kCountAt) {
		// No room for the length: it takes one more block.
		std::memset(ctx.buffer + ctx.used, 0, kBlock - ctx.used);
		blocks(ctx, ctx.buffer, 1);
		ctx.used = 0;
	}
	std::memset(ctx.buffer + ctx.used, 0, kBlock - 8 - ctx.used);
	for(int i = 0; i < 8; i++)
		ctx.buffer[kBlock - 8 + i] = std::uint8_t(bits >> (littleEndian ? 8 * i : 56 - 8 * i));
	blocks(ctx, ctx.buffer, 1);
	ctx.used = 0;
}

// The one-shot form of a digest: a context of its own, wiped afterwards.
template <class CTX, void (*Init)(CTX&), void (*Upd)(CTX&, const void*, std::uint32_t),
          void (*Fin)(CTX&, std::uint8_t*)>
void OneShot(std::uint8_t* out, const void* data, std::uint32_t len)
{
	CTX ctx;
	Init(ctx);
	Upd(ctx, data, len);
	Fin(ctx, out);
	explicit_bzero(&ctx, sizeof ctx); // a wipe the compiler keeps, a word at a time
}

} // namespace digest_detail
