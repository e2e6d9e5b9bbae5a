// AES with the AES-NI instructions (Intel's AES-NI white paper): single blocks, several
// blocks at once for the parallel modes (ECB, CBC decryption, CTR), and CCM's CBC-MAC
// interleaved with its counter blocks.

#include <cstring>

#include "security/crypto/aes_ni.h"

namespace aes_detail {

namespace {

constexpr int kLanes = 8;

// Counter blocks as two 64-bit halves of a 128-bit big-endian number.
struct COUNTER {
	std::uint64_t hi, lo;
};

AES_NI_TARGET COUNTER ReadCounter(const std::uint8_t c[16])
{
	std::uint64_t hi, lo;
	std::memcpy(&hi, c, 8);
	std::memcpy(&lo, c + 8, 8);
	return {__builtin_bswap64(hi), __builtin_bswap64(lo)};
}

AES_NI_TARGET void WriteCounter(std::uint8_t c[16], COUNTER v)
{
	std::uint64_t hi = __builtin_bswap64(v.hi), lo = __builtin_bswap64(v.lo);
	std::memcpy(c, &hi, 8);
	std::memcpy(c + 8, &lo, 8);
}

AES_NI_TARGET __m128i CounterBlock(COUNTER v)
{
	return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(v.lo)),
	                      static_cast<long long>(__builtin_bswap64(v.hi)));
}

AES_NI_TARGET COUNTER Next(COUNTER v)
{
	v.lo++;
	if(v.lo == 0)
		v.hi++;
	return v;
}

} // namespace

AES_NI_TARGET void SubWordNi(std::uint8_t t[4])
{
	// AESKEYGENASSIST puts SubWord of bits 63..32 into bits 31..0 (rcon 0).
	std::uint32_t w;
	std::memcpy(&w, t, 4);
	__m128i x = _mm_aeskeygenassist_si128(_mm_set_epi32(0, 0, static_cast<int>(w), 0), 0);
	w = static_cast<std::uint32_t>(_mm_cvtsi128_si32(x));
	std::memcpy(t, &w, 4);
}

AES_NI_TARGET void MakeDecryptKeysNi(SCHEDULE& ks)
{
	for(int j = 0; j < ks.rounds - 1; j++)
		_mm_store_si128(reinterpret_cast<__m128i*>(ks.dec[j]), _mm_aesimc_si128(RoundKey(ks, ks.rounds - 1 - j)));
}

AES_NI_TARGET void EncryptBlockNi(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	Store(out, EncryptOne(ks, Load(in)));
}

AES_NI_TARGET void DecryptBlockNi(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	// The equivalent inverse cipher (FIPS-197 5.3.5).
	__m128i x = _mm_xor_si128(Load(in), RoundKey(ks, ks.rounds));
	for(int j = 0; j < ks.rounds - 1; j++)
		x = _mm_aesdec_si128(x, _mm_load_si128(reinterpret_cast<const __m128i*>(ks.dec[j])));
	Store(out, _mm_aesdeclast_si128(x, RoundKey(ks, 0)));
}

AES_NI_TARGET void EncryptBlocksNi(const SCHEDULE& ks, const std::uint8_t* in, std::uint8_t* out, size_t blocks)
{
	for(; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
		__m128i x[kLanes];
		for(int i = 0; i < kLanes; i++)
			x[i] = Load(in + 16 * i);
		EncryptN(ks, x);
		for(int i = 0; i < kLanes; i++)
			Store(out + 16 * i, x[i]);
	}
	for(; blocks > 0; blocks--, in += 16, out += 16)
		EncryptBlockNi(ks, in, out);
}

AES_NI_TARGET void CbcDecryptNi(const SCHEDULE& ks, std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out,
                                size_t blocks)
{
	__m128i prev = Load(iv);
	for(; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
		__m128i c[kLanes], x[kLanes];
		for(int i = 0; i < kLanes; i++)
			x[i] = _mm_xor_si128(c[i] = Load(in + 16 * i), RoundKey(ks, ks.rounds));
		for(int j = 0; j < ks.rounds - 1; j++) {
			__m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(ks.dec[j]));
			for(int i = 0; i < kLanes; i++)
				x[i] = _mm_aesdec_si128(x[i], k);
		}
		for(int i = 0; i < kLanes; i++) {
			x[i] = _mm_aesdeclast_si128(x[i], RoundKey(ks, 0));
			Store(out + 16 * i, _mm_xor_si128(x[i], i == 0 ? prev : c[i - 1]));
		}
		prev = c[kLanes - 1];
	}
	for(; blocks > 0; blocks--, in += 16, out += 16) {
		__m128i c = Load(in);
		std::uint8_t plain[16];
		DecryptBlockNi(ks, in, plain);
		Store(out, _mm_xor_si128(Load(plain), prev));
		prev = c;
	}
	Store(iv, prev);
}

AES_NI_TARGET void CtrNi(const SCHEDULE& ks, std::uint8_t counter[16], const std::uint8_t* in, std::uint8_t* out,
                         size_t blocks)
{
	COUNTER ctr = ReadCounter(counter);
	for(; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
		__m128i x[kLanes];
		for(int i = 0; i < kLanes; i++) {
			x[i] = CounterBlock(ctr);
			ctr = Next(ctr);
		}
		EncryptN(ks, x);
		for(int i = 0; i < kLanes; i++)
			Store(out + 16 * i, _mm_xor_si128(x[i], Load(in + 16 * i)));
	}
	for(; blocks > 0; blocks--, in += 16, out += 16) {
		__m128i x[1] = {CounterBlock(ctr)};
		ctr = Next(ctr);
		EncryptN(ks, x);
		Store(out, _mm_xor_si128(x[0], Load(in)));
	}
	WriteCounter(counter, ctr);
}

AES_NI_TARGET void CcmNi(const SCHEDULE& ks, std::uint8_t mac[16], std::uint8_t counter[16], const std::uint8_t* in,
                         std::uint8_t* out, size_t blocks, bool encrypt)
{
	COUNTER ctr = ReadCounter(counter);
	__m128i x = Load(mac);
	if(encrypt) {
		// MAC of plaintext block i and keystream of block i are independent: run both.
		for(; blocks > 0; blocks--, in += 16, out += 16) {
			__m128i p = Load(in);
			__m128i pair[2] = {_mm_xor_si128(x, p), CounterBlock(ctr)};
			ctr = Next(ctr);
			EncryptN(ks, pair);
			x = pair[0];
			Store(out, _mm_xor_si128(pair[1], p));
		}
	}
	else if(blocks > 0) {
		// The plaintext of block i needs its keystream first; the keystream of block i+1 is
		// made beside the MAC of block i.
		__m128i ks1[1] = {CounterBlock(ctr)};
		ctr = Next(ctr);
		EncryptN(ks, ks1);
		__m128i stream = ks1[0];
		for(; blocks > 0; blocks--, in += 16, out += 16) {
			__m128i p = _mm_xor_si128(Load(in), stream);
			Store(out, p);
			if(blocks > 1) {
				__m128i pair[2] = {_mm_xor_si128(x, p), CounterBlock(ctr)};
				ctr = Next(ctr);
				EncryptN(ks, pair);
				x = pair[0];
				stream = pair[1];
			}
			else
				x = EncryptOne(ks, _mm_xor_si128(x, p));
		}
	}
	Store(mac, x);
	WriteCounter(counter, ctr);
}

} // namespace aes_detail
