/*
 * Supplies the AVX-512 primitives that the shared exponentiation body is written against, and the
 * conversions between 64-bit limbs and 52-bit digits. The body passes moduli, bases and rr through
 * To52 on entry and its results through From52 before the final subtraction. ExpPairIfma just
 * enters that body, so the processor must support these instructions before it is called.
 */
#include "security/pki/montgomery_ifma.h"

#include <immintrin.h>

#include "security/pki/montgomery_adx.h"
#include "security/pki/montgomery_ct.h"

// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused merge source, which
// its own flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace mont_detail {

using u64 = std::uint64_t;

namespace {

#define IFMA_FN __attribute__((target("avx512f,avx512ifma,avx512vl")))
#define IFMA_OP IFMA_FN __attribute__((always_inline)) inline

using VEC = __m512i;

IFMA_OP VEC VZero()
{
	return _mm512_setzero_si512();
}
IFMA_OP VEC VSet1(u64 x)
{
	return _mm512_set1_epi64(static_cast<long long>(x));
}
// Faults unless p is 64-byte aligned, which NUM's alignas(64) ensures.
IFMA_OP VEC VLoad(const u64* p)
{
	return _mm512_load_si512(p);
}
IFMA_OP void VStore(u64* p, VEC v)
{
	_mm512_store_si512(p, v);
}
IFMA_OP VEC VAnd(VEC a, VEC b)
{
	return _mm512_and_si512(a, b);
}
IFMA_OP VEC VOr(VEC a, VEC b)
{
	return _mm512_or_si512(a, b);
}
IFMA_OP VEC VMaddLo(VEC acc, VEC a, VEC b)
{
	return _mm512_madd52lo_epu64(acc, a, b);
}
IFMA_OP VEC VMaddHi(VEC acc, VEC a, VEC b)
{
	return _mm512_madd52hi_epu64(acc, a, b);
}
IFMA_OP u64 VLow(VEC v)
{
	return static_cast<u64>(_mm_cvtsi128_si64(_mm512_castsi512_si128(v)));
}
IFMA_OP VEC VNext(VEC hi, VEC lo)
{
	return _mm512_alignr_epi64(hi, lo, 1);
}
IFMA_OP VEC VAdd(VEC a, VEC b)
{
	return _mm512_add_epi64(a, b);
}
IFMA_OP VEC VUp(VEC hi, VEC lo)
{
	return _mm512_alignr_epi64(hi, lo, 7);
}
// The zero extension clears lanes 1 to 7, so only lane 0 changes.
IFMA_OP VEC VAddLow(VEC v, u64 x)
{
	return _mm512_add_epi64(v, _mm512_zextsi128_si512(_mm_cvtsi64_si128(static_cast<long long>(x))));
}

#include "security/pki/montgomery_ifma_body.h"

} // namespace

#undef IFMA_OP

void To52(u64* out20, const u64* x16)
{
	for(std::size_t k = 0; k < kDigits; ++k) {
		const std::size_t bit = 52 * k, limb = bit / 64;
		const unsigned shift = bit % 64;
		u64 v = x16[limb] >> shift;
		// Digit 1 starts at bit 52, so it takes 12 bits from limb 0 and 40 from limb 1. Digit 19
		// has only 36 bits left in limb 15; the bound stops a read past it.
		if(shift > 12 && limb + 1 < kIfmaLimbs)
			v |= x16[limb + 1] << (64 - shift);
		out20[k] = v & kMask52;
	}
}

// Digits are ORed together, so each must already be carried below 2^52 or it would corrupt its
// neighbour.
void From52(u64* out16, const u64* x20)
{
	for(std::size_t i = 0; i < kIfmaLimbs; ++i)
		out16[i] = 0;
	for(std::size_t k = 0; k < kDigits; ++k) {
		const std::size_t bit = 52 * k, limb = bit / 64;
		const unsigned shift = bit % 64;
		out16[limb] |= x20[k] << shift;
		if(shift > 12 && limb + 1 < kIfmaLimbs)
			out16[limb + 1] |= x20[k] >> (64 - shift);
	}
}

IFMA_FN void ExpPairIfma(const IFMA_EXP& first, const IFMA_EXP& second)
{
	ExpPairBody(first, second);
}

#undef IFMA_FN

} // namespace mont_detail
