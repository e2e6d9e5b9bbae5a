#pragma once

// The compression function shared by SHA-256 and SHA-512 (FIPS 180-4 sections 6.2.2 and
// 6.4.2): the same message schedule and rounds on 32- or 64-bit words, with their own
// rotation amounts, round count and constants. Internal to security/.

#include <cstdint>

#include "security/crypto/const_time.h"

namespace digest_detail {

// WORDS describes one family member: WORD, kRounds, Load (a big-endian word), the round
// functions Sigma0/Sigma1 and the schedule functions Schedule0/Schedule1 (σ0, σ1).
template <class WORDS>
void Sha2Blocks(typename WORDS::WORD state[8], const std::uint8_t* data, std::uint32_t blocks,
                const typename WORDS::WORD* k)
{
	using WORD = typename WORDS::WORD;
	constexpr int kWordBytes = sizeof(WORD);
	WORD w[WORDS::kRounds];
	for(; blocks > 0; blocks--, data += 16 * kWordBytes) {
		for(int t = 0; t < 16; t++)
			w[t] = WORDS::Load(data + kWordBytes * t);
#pragma GCC unroll 16
		for(int t = 16; t < WORDS::kRounds; t++)
			w[t] = w[t - 16] + WORDS::Schedule0(w[t - 15]) + w[t - 7] + WORDS::Schedule1(w[t - 2]);
		WORD a = state[0], b = state[1], c = state[2], d = state[3];
		WORD e = state[4], f = state[5], g = state[6], h = state[7];
		// Unrolled, the eight working variables rename instead of moving each round.
#pragma GCC unroll 16
		for(int t = 0; t < WORDS::kRounds; t++) {
			WORD t1 = h + WORDS::Sigma1(e) + ((e & f) ^ (~e & g)) + k[t] + w[t];
			WORD t2 = WORDS::Sigma0(a) + ((a & b) ^ (a & c) ^ (b & c));
			h = g;
			g = f;
			f = e;
			e = d + t1;
			d = c;
			c = b;
			b = a;
			a = t1 + t2;
		}
		const WORD out[8] = {a, b, c, d, e, f, g, h};
		for(int i = 0; i < 8; i++)
			state[i] += out[i];
	}
	SecureWipe(w, sizeof w);
}

} // namespace digest_detail
