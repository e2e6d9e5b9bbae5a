#include "security/montgomery.h"

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

MONTGOMERY::MONTGOMERY(const BIG_INT& modulus)
{
	std::size_t n = modulus.SignificantLimbs();
	if(n == 0 || !modulus.IsOdd())
		return;
	m_.assign(modulus.limbs.begin(), modulus.limbs.begin() + static_cast<std::ptrdiff_t>(n));
	// Newton iteration for the inverse of m[0] modulo 2^64: each step doubles the correct
	// low bits (m[0] is its own inverse modulo 8).
	u64 inv = m_[0];
	for(int i = 0; i < 5; ++i)
		inv *= 2 - m_[0] * inv;
	m0inv_ = ~inv + 1;
	n_ = n;
	t_.assign(n + 2, 0);
	BIG_INT r2;
	r2.SetBit(static_cast<std::uint32_t>(128 * n));
	BIG_INT m;
	m.limbs = m_;
	r2.Mod(m);
	rr_.assign(n, 0);
	for(std::size_t i = 0; i < n && i < r2.limbs.size(); ++i)
		rr_[i] = r2.limbs[i];
}

void MONTGOMERY::Mul(ELEM& out, const ELEM& a, const ELEM& b) const
{
	// CIOS (Koc, Acar and Kaliski, "Analyzing and Comparing Montgomery Multiplication
	// Algorithms", 1996).
	const std::size_t n = n_;
	u64* t = t_.data();
	std::fill(t, t + n + 2, 0);
	const u64* m = m_.data();
	for(std::size_t i = 0; i < n; ++i) {
		u64 bi = b[i];
		u64 c = 0;
		for(std::size_t j = 0; j < n; ++j) {
			u128 s = static_cast<u128>(a[j]) * bi + t[j] + c;
			t[j] = static_cast<u64>(s);
			c = static_cast<u64>(s >> 64);
		}
		u128 s = static_cast<u128>(t[n]) + c;
		t[n] = static_cast<u64>(s);
		t[n + 1] = static_cast<u64>(s >> 64);
		u64 q = t[0] * m0inv_;
		s = static_cast<u128>(q) * m[0] + t[0];
		c = static_cast<u64>(s >> 64);
		for(std::size_t j = 1; j < n; ++j) {
			s = static_cast<u128>(q) * m[j] + t[j] + c;
			t[j - 1] = static_cast<u64>(s);
			c = static_cast<u64>(s >> 64);
		}
		s = static_cast<u128>(t[n]) + c;
		t[n - 1] = static_cast<u64>(s);
		t[n] = t[n + 1] + static_cast<u64>(s >> 64);
	}
	// t < 2m: subtract m once, keeping the difference unless it borrowed (selected by a
	// mask, not a branch).
	out.resize(n);
	u64 borrow = 0;
	for(std::size_t j = 0; j < n; ++j) {
		u64 x = t[j], y = m[j];
		u64 d = x - y - borrow;
		borrow = ((x < y) | ((x - y) < borrow)) ? 1 : 0;
		out[j] = d;
	}
	// Keep t when the subtraction went below zero overall (no high limb to absorb it).
	u64 keepT = static_cast<u64>(0) - (borrow & (t[n] ^ 1));
	for(std::size_t j = 0; j < n; ++j)
		out[j] = (t[j] & keepT) | (out[j] & ~keepT);
}

MONTGOMERY::ELEM MONTGOMERY::To(const BIG_INT& a) const
{
	BIG_INT r = a;
	r.negative = false;
	BIG_INT m;
	m.limbs = m_;
	if(r.CompareMagnitude(m) >= 0)
		r.Mod(m);
	ELEM x(n_, 0);
	for(std::size_t i = 0; i < n_ && i < r.limbs.size(); ++i)
		x[i] = r.limbs[i];
	ELEM out;
	Mul(out, x, rr_);
	return out;
}

MONTGOMERY::ELEM MONTGOMERY::One() const
{
	BIG_INT one(1);
	return To(one);
}

BIG_INT MONTGOMERY::From(const ELEM& a) const
{
	ELEM one(n_, 0);
	one[0] = 1;
	ELEM out;
	Mul(out, a, one);
	BIG_INT r;
	r.limbs = std::move(out);
	return r;
}
