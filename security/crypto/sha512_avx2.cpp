// SHA-512 with the message schedule of two blocks at once in AVX2 registers: each 256-bit
// register holds two consecutive schedule words of the first block in its low half and
// the same two of the second block in its high half, so one vector step extends both
// schedules by two words. The words plus the round constants go to a small table that the
// scalar rounds (BMI2 rotations) read.

#include <immintrin.h>
#include <string.h>

#include "security/crypto/sha2_rounds.h"
#include "security/crypto/sha512_impl.h"

namespace sha512_detail {

namespace {

#define SHA512_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))

template <int N>
SHA512_AVX2_TARGET inline __m256i ShiftRight(__m256i x)
{
	return _mm256_srli_epi64(x, N);
}
template <int N>
SHA512_AVX2_TARGET inline __m256i ShiftLeft(__m256i x)
{
	return _mm256_slli_epi64(x, N);
}

// σ0(x) = x ror 1 ^ x ror 8 ^ x >> 7, σ1(x) = x ror 19 ^ x ror 61 ^ x >> 6, lane by lane.
SHA512_AVX2_TARGET inline __m256i Schedule0(__m256i x)
{
	__m256i right = _mm256_xor_si256(_mm256_xor_si256(ShiftRight<1>(x), ShiftRight<8>(x)), ShiftRight<7>(x));
	return _mm256_xor_si256(right, _mm256_xor_si256(ShiftLeft<63>(x), ShiftLeft<56>(x)));
}
SHA512_AVX2_TARGET inline __m256i Schedule1(__m256i x)
{
	__m256i right = _mm256_xor_si256(_mm256_xor_si256(ShiftRight<19>(x), ShiftRight<61>(x)), ShiftRight<6>(x));
	return _mm256_xor_si256(right, _mm256_xor_si256(ShiftLeft<45>(x), ShiftLeft<3>(x)));
}

// K[2j], K[2j + 1] in both halves.
SHA512_AVX2_TARGET inline __m256i K2(int j)
{
	return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kSha512K + 2 * j)));
}

// W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16] for t = 2j, 2j + 1 into w16 (the
// pair j - 8); the pairs (W[t-15], W[t-14]) and (W[t-7], W[t-6]) straddle two registers.
SHA512_AVX2_TARGET inline void ScheduleStep(std::uint64_t* wk, int j, __m256i& w16, __m256i w14, __m256i w8, __m256i w6,
                                            __m256i w2)
{
	__m256i w15 = _mm256_alignr_epi8(w14, w16, 8);
	__m256i w7 = _mm256_alignr_epi8(w6, w8, 8);
	w16 = _mm256_add_epi64(_mm256_add_epi64(w16, Schedule0(w15)), _mm256_add_epi64(w7, Schedule1(w2)));
	_mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * j), _mm256_add_epi64(w16, K2(j)));
}

// Eight rounds from wk[0, 1, 4, 5, 8, 9, 12, 13]: the layout of one block's words in the
// table of two.
SHA512_AVX2_TARGET __attribute__((always_inline)) inline void EightRounds(std::uint64_t (&v)[8],
                                                                          const std::uint64_t* wk)
{
	using W = SHA512_WORDS;
	std::uint64_t &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
	digest_detail::Sha2Round<W>(a, b, c, d, e, f, g, h, wk[0]);
	digest_detail::Sha2Round<W>(h, a, b, c, d, e, f, g, wk[1]);
	digest_detail::Sha2Round<W>(g, h, a, b, c, d, e, f, wk[4]);
	digest_detail::Sha2Round<W>(f, g, h, a, b, c, d, e, wk[5]);
	digest_detail::Sha2Round<W>(e, f, g, h, a, b, c, d, wk[8]);
	digest_detail::Sha2Round<W>(d, e, f, g, h, a, b, c, wk[9]);
	digest_detail::Sha2Round<W>(c, d, e, f, g, h, a, b, wk[12]);
	digest_detail::Sha2Round<W>(b, c, d, e, f, g, h, a, wk[13]);
}

SHA512_AVX2_TARGET __attribute__((always_inline)) inline void AddState(std::uint64_t state[8],
                                                                       const std::uint64_t (&v)[8])
{
	for(int i = 0; i < 8; ++i)
		state[i] += v[i];
}

// Loads the first 16 words of b0 and b1 as the pairs 0..7 into x and their sums with
// the round constants into wk. wk[4j + 2 lane + i] = W[2j + i] + K[2j + i] of block
// `lane` (0: b0, 1: b1).
SHA512_AVX2_TARGET __attribute__((always_inline)) inline void LoadPairs(std::uint64_t* wk, const std::uint8_t* b0,
                                                                        const std::uint8_t* b1, __m256i (&x)[8])
{
	// Byte-reverses each 64-bit word: the message words are big-endian.
	const __m256i swap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
	                                      15, 14, 13, 12, 11, 10, 9, 8);
	for(int j = 0; j < 8; ++j) {
		__m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + 16 * j));
		__m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + 16 * j));
		x[j] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), swap);
		_mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * j), _mm256_add_epi64(x[j], K2(j)));
	}
}

// Eight schedule steps: the pairs j .. j + 7 from x, which holds the pairs j - 8 .. j - 1
// (renamed by the steps rather than moved, so after eight x is in order again).
SHA512_AVX2_TARGET __attribute__((always_inline)) inline void EightSteps(std::uint64_t* wk, int j, __m256i (&x)[8])
{
	ScheduleStep(wk, j, x[0], x[1], x[4], x[5], x[7]);
	ScheduleStep(wk, j + 1, x[1], x[2], x[5], x[6], x[0]);
	ScheduleStep(wk, j + 2, x[2], x[3], x[6], x[7], x[1]);
	ScheduleStep(wk, j + 3, x[3], x[4], x[7], x[0], x[2]);
	ScheduleStep(wk, j + 4, x[4], x[5], x[0], x[1], x[3]);
	ScheduleStep(wk, j + 5, x[5], x[6], x[1], x[2], x[4]);
	ScheduleStep(wk, j + 6, x[6], x[7], x[2], x[3], x[5]);
	ScheduleStep(wk, j + 7, x[7], x[0], x[3], x[4], x[6]);
}

// The 80 rounds of one block from its half of the table (wk offset by 2 lane). With
// kWeave, sixteen steps of the next pair's schedule (the pairs j .. j + 15 into next) run
// between the rounds: the vector units work while the rounds wait on their chain, and
// each block of a pair carries half of the next pair's schedule.
template <bool kWeave>
SHA512_AVX2_TARGET __attribute__((noinline)) void BlockRounds(std::uint64_t state[8], const std::uint64_t* wk,
                                                              std::uint64_t* next, int j, __m256i (&xs)[8])
{
	__m256i x[8] = {xs[0], xs[1], xs[2], xs[3], xs[4], xs[5], xs[6], xs[7]};
	std::uint64_t v[8] = {state[0], state[1], state[2], state[3], state[4], state[5], state[6], state[7]};
	for(int t = 0; t < 64; t += 32, j += 8) {
		EightRounds(v, wk + 2 * t);
		if(kWeave) {
			ScheduleStep(next, j, x[0], x[1], x[4], x[5], x[7]);
			ScheduleStep(next, j + 1, x[1], x[2], x[5], x[6], x[0]);
		}
		EightRounds(v, wk + 2 * t + 16);
		if(kWeave) {
			ScheduleStep(next, j + 2, x[2], x[3], x[6], x[7], x[1]);
			ScheduleStep(next, j + 3, x[3], x[4], x[7], x[0], x[2]);
		}
		EightRounds(v, wk + 2 * t + 32);
		if(kWeave) {
			ScheduleStep(next, j + 4, x[4], x[5], x[0], x[1], x[3]);
			ScheduleStep(next, j + 5, x[5], x[6], x[1], x[2], x[4]);
		}
		EightRounds(v, wk + 2 * t + 48);
		if(kWeave) {
			ScheduleStep(next, j + 6, x[6], x[7], x[2], x[3], x[5]);
			ScheduleStep(next, j + 7, x[7], x[0], x[3], x[4], x[6]);
		}
	}
	EightRounds(v, wk + 128);
	EightRounds(v, wk + 144);
	AddState(state, v);
	for(int i = 0; i < 8; ++i)
		xs[i] = x[i];
}

// Blocks b0 and then b1 (when `second`) on their own: the first block's rounds carry the
// schedule of both blocks, each step well ahead of the round that needs its words; the
// second block's rounds then read the finished table.
SHA512_AVX2_TARGET void TwoBlocks(std::uint64_t state[8], const std::uint8_t* b0, const std::uint8_t* b1, bool second,
                                  std::uint64_t* wk)
{
	__m256i x[8];
	LoadPairs(wk, b0, b1, x);
	// Rounds t .. t + 15 need the pairs up to t / 2 + 7, all made before; the steps beside
	// them make the pairs t / 2 + 8 .. t / 2 + 15.
	std::uint64_t v[8] = {state[0], state[1], state[2], state[3], state[4], state[5], state[6], state[7]};
	for(int t = 0; t < 64; t += 16) {
		const int j = 8 + t / 2;
		EightRounds(v, wk + 2 * t);
		ScheduleStep(wk, j, x[0], x[1], x[4], x[5], x[7]);
		ScheduleStep(wk, j + 1, x[1], x[2], x[5], x[6], x[0]);
		ScheduleStep(wk, j + 2, x[2], x[3], x[6], x[7], x[1]);
		ScheduleStep(wk, j + 3, x[3], x[4], x[7], x[0], x[2]);
		EightRounds(v, wk + 2 * t + 16);
		ScheduleStep(wk, j + 4, x[4], x[5], x[0], x[1], x[3]);
		ScheduleStep(wk, j + 5, x[5], x[6], x[1], x[2], x[4]);
		ScheduleStep(wk, j + 6, x[6], x[7], x[2], x[3], x[5]);
		ScheduleStep(wk, j + 7, x[7], x[0], x[3], x[4], x[6]);
	}
	EightRounds(v, wk + 128);
	EightRounds(v, wk + 144);
	AddState(state, v);
	if(second)
		BlockRounds<false>(state, wk + 2, nullptr, 0, x);
}

} // namespace

// Pairs of blocks, each pair's schedule made while the previous pair's rounds run (two
// tables in turn); a lone last block fills both halves of its table. One or two blocks
// take TwoBlocks.
SHA512_AVX2_TARGET void Sha512BlocksAvx2(std::uint64_t state[8], const std::uint8_t* data, std::uint32_t blocks)
{
	alignas(32) std::uint64_t wk[2][160];
	if(blocks <= 2) {
		// Too short for the pipeline's start-up: the first block's rounds carry the schedule.
		if(blocks > 0)
			TwoBlocks(state, data, blocks == 2 ? data + 128 : data, blocks == 2, wk[0]);
		explicit_bzero(wk[0], sizeof wk[0]);
		_mm256_zeroupper();
		return;
	}
	__m256i x[8];
	LoadPairs(wk[0], data, blocks >= 2 ? data + 128 : data, x);
	for(int j = 8; j < 40; j += 8)
		EightSteps(wk[0], j, x);
	for(int cur = 0; blocks > 0; cur ^= 1) {
		const std::uint32_t here = blocks >= 2 ? 2 : 1, left = blocks - here;
		const std::uint8_t* following = data + 128 * here;
		if(left > 0) {
			// Only the last step may be a lone block, so this pair is whole.
			LoadPairs(wk[cur ^ 1], following, left >= 2 ? following + 128 : following, x);
			BlockRounds<true>(state, wk[cur], wk[cur ^ 1], 8, x);
			BlockRounds<true>(state, wk[cur] + 2, wk[cur ^ 1], 24, x);
		}
		else {
			BlockRounds<false>(state, wk[cur], nullptr, 0, x);
			if(here == 2)
				BlockRounds<false>(state, wk[cur] + 2, nullptr, 0, x);
		}
		data = following;
		blocks = left;
	}
	explicit_bzero(wk, sizeof wk);
	_mm256_zeroupper();
}

#undef SHA512_AVX2_TARGET

} // namespace sha512_detail
