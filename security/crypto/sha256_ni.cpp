// SHA-256 compression with the x86 SHA extensions (SHA256RNDS2, SHA256MSG1/2). The state
// is kept as the two registers ABEF and CDGH that SHA256RNDS2 works on; each group of four
// rounds adds the round constants to four message words and runs two double rounds.

#include "security/crypto/sha256.h"

#include <immintrin.h>

__attribute__((target("sha,sse4.1"))) void Sha256BlocksShaNi(std::uint32_t state[8], const std::uint8_t* data,
                                                             std::uint32_t blocks)
{
	const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

	__m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));    // ABCD
	__m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])); // EFGH
	tmp = _mm_shuffle_epi32(tmp, 0xB1);                                            // CDAB
	state1 = _mm_shuffle_epi32(state1, 0x1B);                                      // EFGH reversed
	__m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                              // ABEF
	state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                   // CDGH

	for(; blocks > 0; blocks--, data += 64) {
		const __m128i abefSave = state0;
		const __m128i cdghSave = state1;
		__m128i w[4];
#pragma GCC unroll 16
		for(int g = 0; g < 16; g++) {
			if(g < 4)
				w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
			else {
				// W[t] = W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), four words at a time.
				__m128i x = _mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]);
				x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
				w[g % 4] = _mm_sha256msg2_epu32(x, w[(g + 3) % 4]);
			}
			__m128i msg = _mm_add_epi32(w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&kSha256K[4 * g])));
			state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
			msg = _mm_shuffle_epi32(msg, 0x0E);
			state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
		}
		state0 = _mm_add_epi32(state0, abefSave);
		state1 = _mm_add_epi32(state1, cdghSave);
	}

	tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
	state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
	state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
	state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
	_mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
	_mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
