#include "security/pki/montgomery_adx.h"

namespace mont_detail {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

#define MULX_ADX_TARGET __attribute__((target("bmi2,adx")))

namespace {

// One limb of a row: lo:hi = x[k] v; lo gets the previous high limb (OF chain) and t[k]
// (CF chain); the two chains never wait for each other.
#define ROW_STEP(off, hiIn, hiOut)                 \
	"mulxq " off "(%[x]), %[lo], %[" hiOut "]\n\t" \
	"adoxq %[" hiIn "], %[lo]\n\t"                 \
	"adcxq " off "(%[t]), %[lo]\n\t"               \
	"movq %[lo], " off "(%[t])\n\t"

// Folds both chains' last carries into the high limb (it cannot overflow: t + x v + c
// stays below 2^128).
#define ROW_END             \
	"movl $0, %k[lo]\n\t"   \
	"adoxq %[lo], %[c]\n\t" \
	"adcxq %[lo], %[c]\n\t"

// t[0..8) += x[0..8) * v + c; returns the carry limb.
MULX_ADX_TARGET inline u64 AddMul8(u64* t, const u64* x, u64 v, u64 c)
{
	u64 lo, hi;
	__asm__("xorl %k[lo], %k[lo]\n\t" ROW_STEP("0", "c", "hi") ROW_STEP("8", "hi", "c") ROW_STEP("16", "c", "hi")
	            ROW_STEP("24", "hi", "c") ROW_STEP("32", "c", "hi") ROW_STEP("40", "hi", "c") ROW_STEP("48", "c", "hi")
	                ROW_STEP("56", "hi", "c") ROW_END
	        : [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "+&r"(c)
	        : [x] "r"(x), [t] "r"(t), "d"(v)
	        : "cc", "memory");
	return c;
}

// t[0..16) += x[0..16) * v + c; returns the carry limb. One chain through all 16 limbs.
MULX_ADX_TARGET inline u64 AddMul16(u64* t, const u64* x, u64 v, u64 c)
{
	u64 lo, hi;
	__asm__("xorl %k[lo], %k[lo]\n\t" ROW_STEP("0", "c", "hi") ROW_STEP("8", "hi", "c") ROW_STEP("16", "c", "hi")
	            ROW_STEP("24", "hi", "c") ROW_STEP("32", "c", "hi") ROW_STEP("40", "hi", "c") ROW_STEP("48", "c", "hi")
	                ROW_STEP("56", "hi", "c") ROW_STEP("64", "c", "hi") ROW_STEP("72", "hi", "c")
	                    ROW_STEP("80", "c", "hi") ROW_STEP("88", "hi", "c") ROW_STEP("96", "c", "hi")
	                        ROW_STEP("104", "hi", "c") ROW_STEP("112", "c", "hi") ROW_STEP("120", "hi", "c") ROW_END
	        : [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "+&r"(c)
	        : [x] "r"(x), [t] "r"(t), "d"(v)
	        : "cc", "memory");
	return c;
}

// t[0..4) += x[0..4) * v + c; returns the carry limb.
MULX_ADX_TARGET inline u64 AddMul4(u64* t, const u64* x, u64 v, u64 c)
{
	u64 lo, hi;
	__asm__("xorl %k[lo], %k[lo]\n\t" ROW_STEP("0", "c", "hi") ROW_STEP("8", "hi", "c") ROW_STEP("16", "c", "hi")
	            ROW_STEP("24", "hi", "c") ROW_END
	        : [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "+&r"(c)
	        : [x] "r"(x), [t] "r"(t), "d"(v)
	        : "cc", "memory");
	return c;
}

#undef ROW_STEP
#undef ROW_END

MULX_ADX_TARGET __attribute__((always_inline)) inline u64 AddMulRow(u64* t, const u64* x, u64 v, std::size_t n)
{
	u64 c = 0;
	std::size_t j = 0;
	for(; j + 16 <= n; j += 16)
		c = AddMul16(t + j, x + j, v, c);
	for(; j + 8 <= n; j += 8)
		c = AddMul8(t + j, x + j, v, c);
	if(j + 4 <= n) {
		c = AddMul4(t + j, x + j, v, c);
		j += 4;
	}
	for(; j < n; ++j) {
		u128 p = static_cast<u128>(x[j]) * v + t[j] + c;
		t[j] = static_cast<u64>(p);
		c = static_cast<u64>(p >> 64);
	}
	return c;
}

// t[0..2n) = a * a: the cross products once, then doubled, then the squares added.
template <std::size_t N>
MULX_ADX_TARGET __attribute__((always_inline)) inline void SquareAdx(u64* t, const u64* a, std::size_t runtimeN)
{
	const std::size_t n = N ? N : runtimeN;
	for(std::size_t i = 0; i < 2 * n; ++i)
		t[i] = 0;
	for(std::size_t i = 0; i + 1 < n; ++i)
		t[i + n] = AddMulRow(t + 2 * i + 1, a + i + 1, a[i], n - 1 - i);
	u64 carry = 0, top = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u128 sq = static_cast<u128>(a[i]) * a[i];
		u64 x0 = t[2 * i], x1 = t[2 * i + 1];
		u64 d0 = x0 << 1 | top, d1 = x1 << 1 | x0 >> 63;
		top = x1 >> 63;
		u128 s = static_cast<u128>(d0) + static_cast<u64>(sq) + carry;
		t[2 * i] = static_cast<u64>(s);
		s = static_cast<u128>(d1) + static_cast<u64>(sq >> 64) + static_cast<u64>(s >> 64);
		t[2 * i + 1] = static_cast<u64>(s);
		carry = static_cast<u64>(s >> 64);
	}
}

} // namespace

void FinalSubtract(u64* out, const u64* t, const u64* m, std::size_t n)
{
	u64 borrow = 0;
	for(std::size_t j = 0; j < n; ++j) {
		u128 d = static_cast<u128>(t[j]) - m[j] - borrow;
		out[j] = static_cast<u64>(d);
		borrow = static_cast<u64>(d >> 64) & 1;
	}
	// Keep t when the subtraction went below zero and t had no limb n.
	u64 keepT = static_cast<u64>(0) - (borrow & (t[n] ^ 1));
	for(std::size_t j = 0; j < n; ++j)
		out[j] = (t[j] & keepT) | (out[j] & ~keepT);
}

namespace {

// Separated operand scanning: the whole product first (squares with half the products),
// then n reduction rows q m, each with its own carry into the top half. N = 0 takes the
// limb count at run time; RSA's sizes get their own copies with fixed loop bounds.
template <std::size_t N>
MULX_ADX_TARGET void MulAdxN(u64* out, const u64* a, const u64* b, const u64* m, u64 m0inv, std::size_t runtimeN)
{
	const std::size_t n = N ? N : runtimeN;
	u64 t[2 * (N ? N : kMaxAdxLimbs) + 1];
	if(a == b) {
		SquareAdx<N>(t, a, n);
	}
	else {
		for(std::size_t i = 0; i < n; ++i)
			t[i] = 0;
		for(std::size_t i = 0; i < n; ++i)
			t[i + n] = AddMulRow(t + i, a, b[i], n);
	}
	u64 c = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u64 q = t[i] * m0inv;
		u64 hi = AddMulRow(t + i, m, q, n);
		u128 s = static_cast<u128>(t[i + n]) + hi + c;
		t[i + n] = static_cast<u64>(s);
		c = static_cast<u64>(s >> 64);
	}
	t[2 * n] = c;
	FinalSubtract(out, t + n, m, n);
}

} // namespace

MULX_ADX_TARGET void MulLimbsAdx(u64* product, const u64* a, std::size_t ta, const u64* b, std::size_t tb)
{
	for(std::size_t k = 0; k < tb; ++k)
		product[k + ta] = AddMulRow(product + k, a, b[k], ta);
}

void MulAdx(u64* out, const u64* a, const u64* b, const u64* m, u64 m0inv, std::size_t n)
{
	switch(n) {
	case 16: MulAdxN<16>(out, a, b, m, m0inv, n); return;
	case 24: MulAdxN<24>(out, a, b, m, m0inv, n); return;
	case 32: MulAdxN<32>(out, a, b, m, m0inv, n); return;
	case 48: MulAdxN<48>(out, a, b, m, m0inv, n); return;
	case 64: MulAdxN<64>(out, a, b, m, m0inv, n); return;
	default: MulAdxN<0>(out, a, b, m, m0inv, n); return;
	}
}

} // namespace mont_detail
