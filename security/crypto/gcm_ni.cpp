// GHASH with PCLMULQDQ and GCM counter mode with AES-NI. Blocks are byte-reversed into
// registers (the bit-reflected form of Intel's carry-less multiplication white paper,
// rev. 2.02, algorithm 5); eight blocks are multiplied by H^8..H^1 and summed before one
// shared reduction.

#include "security/crypto/gcm_ni.h"

#include "security/crypto/aes_ni.h"

namespace gcm_detail {

using namespace aes_detail;

namespace {

constexpr int kLanes = 8;

AES_NI_TARGET inline __m128i ByteSwap(__m128i v)
{
	// _mm_set_epi8 names the top byte first, so this reverses all 16 bytes. It undoes itself, so
	// it serves both after a load and before a store.
	return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The 256-bit carry-less product a*b, accumulated into lo and hi.
AES_NI_TARGET inline void ClMulAdd(__m128i a, __m128i b, __m128i& lo, __m128i& hi)
{
	// The cross products in t1 straddle the middle: their low half goes to the top of lo, their
	// high half to the bottom of hi. Nothing is reduced here, so XORed sums of products can share
	// one Reduce.
	__m128i t0 = _mm_clmulepi64_si128(a, b, 0x00);
	__m128i t1 = _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01));
	__m128i t3 = _mm_clmulepi64_si128(a, b, 0x11);
	lo = _mm_xor_si128(lo, _mm_xor_si128(t0, _mm_slli_si128(t1, 8)));
	hi = _mm_xor_si128(hi, _mm_xor_si128(t3, _mm_srli_si128(t1, 8)));
}

// Shifts the reflected 256-bit product hi:lo left by one bit and reduces it modulo
// x^128 + x^7 + x^2 + x + 1.
AES_NI_TARGET inline __m128i Reduce(__m128i lo, __m128i hi)
{
	// The product of two reflected operands sits one bit too low. Shifting by 32-bit lanes loses
	// the bit that leaves each lane, so those bits are saved first and put back one lane up; c9
	// carries bit 127 of lo into bit 0 of hi.
	__m128i c7 = _mm_srli_epi32(lo, 31);
	__m128i c8 = _mm_srli_epi32(hi, 31);
	lo = _mm_slli_epi32(lo, 1);
	hi = _mm_slli_epi32(hi, 1);
	__m128i c9 = _mm_srli_si128(c7, 12);
	c8 = _mm_slli_si128(c8, 4);
	c7 = _mm_slli_si128(c7, 4);
	lo = _mm_or_si128(lo, c7);
	hi = _mm_or_si128(_mm_or_si128(hi, c8), c9);

	// Left shifts by 31, 30 and 25 are 32 minus 1, 2 and 7: they catch the bits that the right
	// shifts below push across lane edges. The lowest lane of a must reach lo before those shifts;
	// the other three wait in b.
	__m128i a = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(lo, 31), _mm_slli_epi32(lo, 30)), _mm_slli_epi32(lo, 25));
	__m128i b = _mm_srli_si128(a, 4);
	lo = _mm_xor_si128(lo, _mm_slli_si128(a, 12));
	__m128i d = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(lo, 1), _mm_srli_epi32(lo, 2)), _mm_srli_epi32(lo, 7));
	d = _mm_xor_si128(d, b);
	lo = _mm_xor_si128(lo, d);
	return _mm_xor_si128(hi, lo);
}

AES_NI_TARGET inline __m128i Mul(__m128i a, __m128i b)
{
	__m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
	ClMulAdd(a, b, lo, hi);
	return Reduce(lo, hi);
}

// powers[i] holds H^(i+1) in register byte order. The load is an aligned one, so the array must
// start on a 16-byte boundary.
AES_NI_TARGET inline __m128i Power(const std::uint8_t powers[8][16], int i)
{
	return _mm_load_si128(reinterpret_cast<const __m128i*>(powers[i]));
}

// X absorbs eight blocks (already byte-swapped): X = (X + b0)H^8 + b1 H^7 + ... + b7 H.
AES_NI_TARGET inline __m128i Hash8(__m128i x, const __m128i (&b)[kLanes], const std::uint8_t powers[8][16])
{
	__m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
	// The accumulator joins only the first block, which takes H^8 from index 7; the last block
	// takes H from index 0. This equals eight single steps of (X + b)H multiplied out.
	ClMulAdd(_mm_xor_si128(x, b[0]), Power(powers, kLanes - 1), lo, hi);
	for(int i = 1; i < kLanes; i++)
		ClMulAdd(b[i], Power(powers, kLanes - 1 - i), lo, hi);
	return Reduce(lo, hi);
}

} // namespace

AES_NI_TARGET void InitPowersNi(const std::uint8_t h[16], std::uint8_t powers[8][16])
{
	__m128i h1 = ByteSwap(Load(h));
	__m128i p = h1;
	for(int i = 0; i < kLanes; i++) {
		_mm_store_si128(reinterpret_cast<__m128i*>(powers[i]), p);
		p = Mul(p, h1);
	}
}

AES_NI_TARGET void MultiplyNi(std::uint8_t x[16], const std::uint8_t powers[8][16])
{
	Store(x, ByteSwap(Mul(ByteSwap(Load(x)), Power(powers, 0))));
}

AES_NI_TARGET void HashBlocksNi(std::uint8_t x[16], const std::uint8_t powers[8][16], const std::uint8_t* data,
                                size_t blocks)
{
	__m128i acc = ByteSwap(Load(x));
	for(; blocks >= kLanes; blocks -= kLanes, data += 16 * kLanes) {
		__m128i b[kLanes];
		for(int i = 0; i < kLanes; i++)
			b[i] = ByteSwap(Load(data + 16 * i));
		acc = Hash8(acc, b, powers);
	}
	for(; blocks > 0; blocks--, data += 16)
		acc = Mul(_mm_xor_si128(acc, ByteSwap(Load(data))), Power(powers, 0));
	Store(x, ByteSwap(acc));
}

AES_NI_TARGET void CryptBlocksNi(const SCHEDULE& ks, std::uint8_t y[16], std::uint8_t x[16],
                                 const std::uint8_t powers[8][16], const std::uint8_t* in, std::uint8_t* out,
                                 size_t blocks, HASH_OF hash)
{
	const __m128i base = Load(y);
	// The counter is big-endian in memory: last bytes 00 00 00 02 give ctr = 2. It wraps from
	// 0xffffffff to 0 without a carry into the first 12 bytes, as GCM requires. The block in y is
	// used first, and y returns holding the next unused one.
	std::uint32_t ctr = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(base, 3)));
	__m128i acc = ByteSwap(Load(x));
	for(; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
		__m128i c[kLanes], h[kLanes];
		for(int i = 0; i < kLanes; i++)
			c[i] = _mm_insert_epi32(base, static_cast<int>(__builtin_bswap32(ctr + static_cast<std::uint32_t>(i))), 3);
		ctr += kLanes;
		EncryptN(ks, c);
		for(int i = 0; i < kLanes; i++) {
			// Loading before the store lets in and out be the same buffer: d still holds the
			// ciphertext when decrypting.
			__m128i d = Load(in + 16 * i);
			__m128i o = _mm_xor_si128(c[i], d);
			Store(out + 16 * i, o);
			h[i] = ByteSwap(hash == HASH_OF::kOutput ? o : d);
		}
		if(hash != HASH_OF::kNone)
			acc = Hash8(acc, h, powers);
	}
	for(; blocks > 0; blocks--, in += 16, out += 16) {
		__m128i c[1] = {_mm_insert_epi32(base, static_cast<int>(__builtin_bswap32(ctr++)), 3)};
		EncryptN(ks, c);
		__m128i d = Load(in);
		__m128i o = _mm_xor_si128(c[0], d);
		Store(out, o);
		if(hash != HASH_OF::kNone)
			acc = Mul(_mm_xor_si128(acc, ByteSwap(hash == HASH_OF::kOutput ? o : d)), Power(powers, 0));
	}
	Store(y, _mm_insert_epi32(base, static_cast<int>(__builtin_bswap32(ctr)), 3));
	Store(x, ByteSwap(acc));
}

} // namespace gcm_detail
