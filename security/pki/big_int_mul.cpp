#include "security/pki/big_int_mul.h"

#include <algorithm>
#include <vector>

#include "security/crypto/cpu_features.h"
#include "security/pki/montgomery_adx.h"

namespace big_int_detail {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

namespace {

// product += a * b row by row (product zero beyond its first ta limbs at the start).
void Schoolbook(u64* product, const u64* a, std::size_t ta, const u64* b, std::size_t tb)
{
	if(UseMulxAdx()) {
		mont_detail::MulLimbsAdx(product, a, ta, b, tb);
		return;
	}
	for(std::size_t k = 0; k < tb; ++k) {
		u64 carry = 0;
		for(std::size_t l = 0; l < ta; ++l) {
			u128 t = static_cast<u128>(a[l]) * b[k] + product[k + l] + carry;
			product[k + l] = static_cast<u64>(t);
			carry = static_cast<u64>(t >> 64);
		}
		product[k + ta] = carry;
	}
}

// The carry loops below keep the carry flag from limb to limb (dec leaves it alone), which
// compilers do not manage from portable code. Each runs over every limb, whatever the
// values. They are volatile: their stores must stay when a caller drops the carry.

// r = x + y + c (adcq) or x - y - c (sbbq) limb by limb, c the incoming carry or borrow.
#define LIMB_LOOP(op)                              \
	"negq %[c]\n\t"                                \
	"1:\n\t"                                       \
	"movq (%[x]), %[t]\n\t" op " (%[y]), %[t]\n\t" \
	"movq %[t], (%[r])\n\t"                        \
	"leaq 8(%[x]), %[x]\n\t"                       \
	"leaq 8(%[y]), %[y]\n\t"                       \
	"leaq 8(%[r]), %[r]\n\t"                       \
	"decq %[n]\n\t"                                \
	"jnz 1b\n\t"                                   \
	"sbbq %[c], %[c]"
#define LIMB_LOOP_OPERANDS \
	: [t] "=&r"(t), [c] "+r"(carry), [x] "+r"(x), [y] "+r"(y), [r] "+r"(r), [n] "+r"(n) : : "cc", "memory"

// r = x + y + carry (SUBTRACT: x - y - carry) over n limbs, r may alias either; returns the
// carry (borrow) out.
template <bool SUBTRACT>
u64 AddOrSubN(u64* r, const u64* x, const u64* y, std::size_t n, u64 carry)
{
	if(n == 0)
		return carry;
	u64 t;
	if constexpr(SUBTRACT)
		__asm__ volatile(LIMB_LOOP("sbbq") LIMB_LOOP_OPERANDS);
	else
		__asm__ volatile(LIMB_LOOP("adcq") LIMB_LOOP_OPERANDS);
	return carry & 1;
}

#undef LIMB_LOOP
#undef LIMB_LOOP_OPERANDS

u64 AddN(u64* r, const u64* x, const u64* y, std::size_t n, u64 carry = 0)
{
	return AddOrSubN<false>(r, x, y, n, carry);
}

// x[0..n) += carry; returns the carry out.
u64 CarryN(u64* x, std::size_t n, u64 carry)
{
	if(n == 0)
		return carry;
	__asm__ volatile("negq %[c]\n\t"
	                 "1:\n\t"
	                 "adcq $0, (%[x])\n\t"
	                 "leaq 8(%[x]), %[x]\n\t"
	                 "decq %[n]\n\t"
	                 "jnz 1b\n\t"
	                 "sbbq %[c], %[c]"
	                 : [c] "+r"(carry), [x] "+r"(x), [n] "+r"(n)
	                 :
	                 : "cc", "memory");
	return carry & 1;
}

// |x - y| of two n-limb values into d; all ones when x < y, else zero. Without branches on
// the limbs: the private RSA operation multiplies secret values here.
u64 AbsDiff(u64* d, const u64* x, const u64* y, std::size_t n)
{
	const u64 mask = 0 - AddOrSubN<true>(d, x, y, n, 0);
	// Negated when negative: (d ^ mask) - mask.
	for(std::size_t i = 0; i < n; ++i)
		d[i] ^= mask;
	CarryN(d, n, mask & 1);
	return mask;
}

// The limbs Karatsuba(n) needs behind its scratch pointer.
std::size_t ScratchLimbs(std::size_t n)
{
	if(n < kKaratsubaLimbs)
		return 0;
	const std::size_t hi = n - n / 2;
	// |a1 - a0|, |b1 - b0|, their product; then the recursion or the middle term.
	return 4 * hi + std::max(ScratchLimbs(hi), 2 * hi + 1);
}

// out[0..2n) = a * b for n-limb operands: with a = a1 B + a0 and b = b1 B + b0 (B = 2^(64
// lo)), a b = a1 b1 B^2 + (a1 b1 + a0 b0 - (a1 - a0)(b1 - b0)) B + a0 b0. The middle
// product is of hi limbs, its sign a mask; the sums have no branch on the limbs.
void Karatsuba(u64* out, const u64* a, const u64* b, std::size_t n, u64* scratch)
{
	if(n < kKaratsubaLimbs) {
		std::fill(out, out + 2 * n, 0);
		Schoolbook(out, a, n, b, n);
		return;
	}
	const std::size_t lo = n / 2, hi = n - lo;
	u64* da = scratch;
	u64* db = da + hi;
	u64* mid = db + hi;
	u64* rest = mid + 2 * hi;
	Karatsuba(out, a, b, lo, rest);                    // a0 b0 in out[0, 2lo)
	Karatsuba(out + 2 * lo, a + lo, b + lo, hi, rest); // a1 b1 in out[2lo, 2n)
	// a0 and b0 have lo limbs; with an odd n their limb lo is zero.
	u64* a0 = rest;
	u64* b0 = rest + hi;
	std::copy(a, a + lo, a0);
	std::copy(b, b + lo, b0);
	if(hi > lo)
		a0[lo] = b0[lo] = 0;
	const u64 negative = AbsDiff(da, a + lo, a0, hi) ^ AbsDiff(db, b + lo, b0, hi);
	Karatsuba(mid, da, db, hi, rest);
	// t = a1 b1 + a0 b0 - sign mid in 2 hi + 1 limbs, never below zero.
	u64* t = rest;
	std::copy(out + 2 * lo, out + 2 * n, t);
	t[2 * hi] = CarryN(t + 2 * lo, 2 * (hi - lo), AddN(t, t, out, 2 * lo));
	// Adds mid when the product (a1 - a0)(b1 - b0) is negative, else its two's complement.
	const u64 flip = ~negative;
	for(std::size_t i = 0; i < 2 * hi; ++i)
		mid[i] ^= flip;
	t[2 * hi] += flip + AddN(t, t, mid, 2 * hi, flip & 1);
	// out[lo, 2n) += t; the whole product fits in 2n limbs.
	CarryN(out + lo + 2 * hi + 1, 2 * n - lo - (2 * hi + 1), AddN(out + lo, out + lo, t, 2 * hi + 1));
}

} // namespace

void MulLimbs(u64* product, const u64* a, std::size_t ta, const u64* b, std::size_t tb)
{
	if(std::min(ta, tb) < kKaratsubaLimbs) {
		Schoolbook(product, a, ta, b, tb);
		return;
	}
	// Both operands padded to the longer one's length.
	const std::size_t n = std::max(ta, tb);
	std::vector<u64> buffer(ScratchLimbs(n) + (ta == tb ? 0 : 4 * n));
	if(ta == tb) {
		Karatsuba(product, a, b, n, buffer.data());
		return;
	}
	u64* x = buffer.data() + ScratchLimbs(n);
	u64* y = x + n;
	u64* out = y + n;
	std::fill(x, out, 0);
	std::copy(a, a + ta, x);
	std::copy(b, b + tb, y);
	Karatsuba(out, x, y, n, buffer.data());
	std::copy(out, out + ta + tb, product);
}

} // namespace big_int_detail
