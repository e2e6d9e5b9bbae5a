#pragma once

// The compression function shared by SHA-256 and SHA-512 (FIPS 180-4 sections 6.2.2 and
// 6.4.2): the same message schedule and rounds on 32- or 64-bit words, with their own
// rotation amounts, round count and constants. Internal to security/.

#include <cstdint>

#include <string.h>

namespace digest_detail {

// One round on renamed working variables: the caller passes them rotated by one place
// each round, so the new e lands in d and the new a in h (FIPS 180-4 section 6.2.2 step 3,
// with Ch as g ^ (e & (f ^ g)) and Maj as (a & (b | c)) | (b & c), where only the last
// step waits for a). kw = K[t] + W[t].
template <class WORDS>
inline void Sha2Round(typename WORDS::WORD a, typename WORDS::WORD b, typename WORDS::WORD c, typename WORDS::WORD& d,
                      typename WORDS::WORD e, typename WORDS::WORD f, typename WORDS::WORD g, typename WORDS::WORD& h,
                      typename WORDS::WORD kw)
{
	// The terms go in as they become ready: kw and Ch before Σ1(e), the longest of them.
	h += kw;
	h += g ^ (e & (f ^ g));
	h += WORDS::Sigma1(e);
	d += h;
	h += (a & (b | c)) | (b & c);
	h += WORDS::Sigma0(a);
}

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
		// Eight rounds at a time with the working variables renamed, never moved.
		for(int t = 0; t < WORDS::kRounds; t += 8) {
			Sha2Round<WORDS>(a, b, c, d, e, f, g, h, k[t] + w[t]);
			Sha2Round<WORDS>(h, a, b, c, d, e, f, g, k[t + 1] + w[t + 1]);
			Sha2Round<WORDS>(g, h, a, b, c, d, e, f, k[t + 2] + w[t + 2]);
			Sha2Round<WORDS>(f, g, h, a, b, c, d, e, k[t + 3] + w[t + 3]);
			Sha2Round<WORDS>(e, f, g, h, a, b, c, d, k[t + 4] + w[t + 4]);
			Sha2Round<WORDS>(d, e, f, g, h, a, b, c, k[t + 5] + w[t + 5]);
			Sha2Round<WORDS>(c, d, e, f, g, h, a, b, k[t + 6] + w[t + 6]);
			Sha2Round<WORDS>(b, c, d, e, f, g, h, a, k[t + 7] + w[t + 7]);
		}
		state[0] += a;
		state[1] += b;
		state[2] += c;
		state[3] += d;
		state[4] += e;
		state[5] += f;
		state[6] += g;
		state[7] += h;
	}
	explicit_bzero(w, sizeof w); // a store the compiler keeps, word by word
}

} // namespace digest_detail
