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

// x[0..n) += y[0..m) (m <= n); returns the carry out of x.
u64 AddInto(u64* x, std::size_t n, const u64* y, std::size_t m)
{
	u64 carry = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u128 s = static_cast<u128>(x[i]) + (i < m ? y[i] : 0) + carry;
		x[i] = static_cast<u64>(s);
		carry = static_cast<u64>(s >> 64);
	}
	return carry;
}

// x[0..n) -= y[0..m) (m <= n, x >= y).
void SubInto(u64* x, std::size_t n, const u64* y, std::size_t m)
{
	u64 borrow = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u128 d = static_cast<u128>(x[i]) - (i < m ? y[i] : 0) - borrow;
		x[i] = static_cast<u64>(d);
		borrow = static_cast<u64>(d >> 64) & 1;
	}
}

// out[0..2n) = a * b for n-limb operands: with a = a1 B + a0 and b = b1 B + b0 (B = 2^(64
// lo)), a b = a1 b1 B^2 + ((a0 + a1)(b0 + b1) - a0 b0 - a1 b1) B + a0 b0.
void Karatsuba(u64* out, const u64* a, const u64* b, std::size_t n)
{
	std::fill(out, out + 2 * n, 0);
	if(n < kKaratsubaLimbs) {
		Schoolbook(out, a, n, b, n);
		return;
	}
	const std::size_t lo = n / 2, hi = n - lo;
	Karatsuba(out, a, b, lo);                    // a0 b0 in out[0, 2lo)
	Karatsuba(out + 2 * lo, a + lo, b + lo, hi); // a1 b1 in out[2lo, 2n)
	std::vector<u64> sa(hi + 1), sb(hi + 1), mid(2 * hi + 2);
	std::copy(a + lo, a + n, sa.begin());
	sa[hi] = AddInto(sa.data(), hi, a, lo);
	std::copy(b + lo, b + n, sb.begin());
	sb[hi] = AddInto(sb.data(), hi, b, lo);
	Karatsuba(mid.data(), sa.data(), sb.data(), hi + 1);
	SubInto(mid.data(), mid.size(), out, 2 * lo);
	SubInto(mid.data(), mid.size(), out + 2 * lo, 2 * hi);
	// The middle term fits in 2 hi + 1 limbs; its top limb is zero.
	AddInto(out + lo, 2 * n - lo, mid.data(), std::min(mid.size(), 2 * n - lo));
}

} // namespace

void MulLimbs(u64* product, const u64* a, std::size_t ta, const u64* b, std::size_t tb)
{
	if(std::min(ta, tb) < kKaratsubaLimbs) {
		Schoolbook(product, a, ta, b, tb);
		return;
	}
	if(ta == tb) {
		Karatsuba(product, a, b, ta);
		return;
	}
	// Both operands padded to the longer one's length.
	const std::size_t n = std::max(ta, tb);
	std::vector<u64> x(a, a + ta), y(b, b + tb), out(2 * n);
	x.resize(n, 0);
	y.resize(n, 0);
	Karatsuba(out.data(), x.data(), y.data(), n);
	std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(ta + tb), product);
}

} // namespace big_int_detail
