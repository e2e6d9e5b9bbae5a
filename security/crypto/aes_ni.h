#pragma once

// Internal to security/: inline AES-NI round helpers shared by the AES and GCM fast paths.
// Every function here carries the target attribute and may only run where CpuHasAesNi().

#include <immintrin.h>

#include "security/crypto/aes_impl.h"

#define AES_NI_TARGET __attribute__((target("aes,sse4.1,ssse3,pclmul")))

namespace aes_detail {

AES_NI_TARGET inline __m128i RoundKey(const SCHEDULE& ks, int i)
{
	return _mm_load_si128(reinterpret_cast<const __m128i*>(ks.enc[i]));
}

AES_NI_TARGET inline __m128i Load(const std::uint8_t* p)
{
	return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
AES_NI_TARGET inline void Store(std::uint8_t* p, __m128i v)
{
	_mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

AES_NI_TARGET inline __m128i EncryptOne(const SCHEDULE& ks, __m128i x)
{
	x = _mm_xor_si128(x, RoundKey(ks, 0));
	for(int r = 1; r < ks.rounds; r++)
		x = _mm_aesenc_si128(x, RoundKey(ks, r));
	return _mm_aesenclast_si128(x, RoundKey(ks, ks.rounds));
}

// Encrypts N independent blocks in place, round by round, so the AES units overlap them.
template <int N>
AES_NI_TARGET inline void EncryptN(const SCHEDULE& ks, __m128i (&x)[N])
{
	__m128i k = RoundKey(ks, 0);
	for(int i = 0; i < N; i++)
		x[i] = _mm_xor_si128(x[i], k);
	for(int r = 1; r < ks.rounds; r++) {
		k = RoundKey(ks, r);
		for(int i = 0; i < N; i++)
			x[i] = _mm_aesenc_si128(x[i], k);
	}
	k = RoundKey(ks, ks.rounds);
	for(int i = 0; i < N; i++)
		x[i] = _mm_aesenclast_si128(x[i], k);
}

} // namespace aes_detail
