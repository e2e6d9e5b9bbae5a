#include "security/pki/montgomery.h"

#include "security/crypto/cpu_features.h"
#include "security/pki/montgomery_adx.h"

using mont_detail::FinalSubtract;
using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

MONTGOMERY::MONTGOMERY(const BIG_INT& modulus)
{
	std::size_t n = modulus.SignificantLimbs();
	if(n == 0 || !modulus.IsOdd())
		return;
	m_.assign(modulus.limbs.begin(), modulus.limbs.begin() + static_cast<std::ptrdiff_t>(n));
	SetInverse();
	n_ = n;
	t_.assign(2 * n + 1, 0);
	BIG_INT r2;
	r2.SetBit(static_cast<std::uint32_t>(128 * n));
	BIG_INT m;
	m.limbs = m_;
	r2.Mod(m);
	rr_.assign(n, 0);
	for(std::size_t i = 0; i < n && i < r2.limbs.size(); ++i)
		rr_[i] = r2.limbs[i];
}

namespace {

// A three-limb column accumulator for product scanning.
struct ACC {
	u128 low = 0; // limbs 0 and 1
	u64 high = 0; // limb 2

	inline void Add(u64 x, u64 y)
	{
		u128 p = static_cast<u128>(x) * y;
		low += p;
		high += low < p;
	}
	// Adds 2 x (the cross products a[j] a[k], j != k, of a square column).
	inline void AddTwice(const ACC& x)
	{
		u64 top = static_cast<u64>(x.low >> 127);
		u128 twice = x.low << 1;
		low += twice;
		high += (low < twice) + (x.high << 1) + top;
	}
	inline u64 Shift()
	{
		u64 out = static_cast<u64>(low);
		low = (low >> 64) | (static_cast<u128>(high) << 64);
		high = 0;
		return out;
	}
};

// Finely integrated product scanning (FIPS, Koc, Acar and Kaliski 1996): each column of
// a b + q m is summed in registers, and q's limbs are found as the columns pass. No
// stores inside the inner loops; t gets n + 1 limbs, t < 2m.
// The part of column i of a b (or a a) that the FIPS loop adds: with SQUARE the products
// a[j] a[i - j] for j < i - j are summed once and doubled.
template <bool SQUARE>
inline void AddColumn(ACC& acc, const u64* a, const u64* b, std::size_t from, std::size_t to, std::size_t i)
{
	if(!SQUARE) {
		for(std::size_t j = from; j < to; ++j)
			acc.Add(a[j], b[i - j]);
		return;
	}
	ACC cross;
	std::size_t j = from;
	for(; 2 * j < i && j < to; ++j)
		cross.Add(a[j], a[i - j]);
	acc.AddTwice(cross);
	if(2 * j == i && j < to)
		acc.Add(a[j], a[j]);
}

// Finely integrated product scanning (FIPS, Koc, Acar and Kaliski 1996): each column of
// a b + q m is summed in registers, and q's limbs are found as the columns pass. No
// stores inside the inner loops; t gets n + 1 limbs, t < 2m.
template <std::size_t N, bool SQUARE>
inline void Fips(u64* t, const u64* a, const u64* b, const u64* m, u64 m0inv, std::size_t runtimeN)
{
	const std::size_t n = N ? N : runtimeN;
	u64 q[N ? N : 1];
	u64* qs = N ? q : t + n + 1; // the generic path keeps q behind t
	ACC acc;
	for(std::size_t i = 0; i < n; ++i) {
		AddColumn<SQUARE>(acc, a, b, 0, i + 1, i);
		for(std::size_t j = 0; j < i; ++j)
			acc.Add(qs[j], m[i - j]);
		qs[i] = static_cast<u64>(acc.low) * m0inv;
		acc.Add(qs[i], m[0]);
		acc.Shift();
	}
	for(std::size_t i = n; i < 2 * n; ++i) {
		AddColumn<SQUARE>(acc, a, b, i - n + 1, n, i);
		for(std::size_t j = i - n + 1; j < n; ++j)
			acc.Add(qs[j], m[i - j]);
		t[i - n] = acc.Shift();
	}
	t[n] = static_cast<u64>(acc.low);
}

template <std::size_t N>
void MulFixed(u64* out, const u64* a, const u64* b, const u64* m, u64 m0inv)
{
	u64 t[N + 1];
	if(a == b)
		Fips<N, true>(t, a, b, m, m0inv, N);
	else
		Fips<N, false>(t, a, b, m, m0inv, N);
	FinalSubtract(out, t, m, N);
}

} // namespace

void MONTGOMERY::Mul(ELEM& out, const ELEM& a, const ELEM& b) const
{
	const std::size_t n = n_;
	out.resize(n);
	const u64* m = m_.data();
	if(n <= mont_detail::kMaxAdxLimbs && UseMulxAdx()) {
		mont_detail::MulAdx(out.data(), a.data(), &a == &b ? a.data() : b.data(), m, m0inv_, n);
		return;
	}
	switch(n) {
	case 16: MulFixed<16>(out.data(), a.data(), b.data(), m, m0inv_); return;
	case 32: MulFixed<32>(out.data(), a.data(), b.data(), m, m0inv_); return;
	default: break;
	}
	u64* t = t_.data();
	if(&a == &b)
		Fips<0, true>(t, a.data(), b.data(), m, m0inv_, n);
	else
		Fips<0, false>(t, a.data(), b.data(), m, m0inv_, n);
	FinalSubtract(out.data(), t, m, n);
}

void MONTGOMERY::SetInverse()
{
	// Newton iteration for the inverse of m[0] modulo 2^64: each step doubles the correct
	// low bits (m[0] is its own inverse modulo 8).
	u64 inv = m_[0];
	for(int i = 0; i < 5; ++i)
		inv *= 2 - m_[0] * inv;
	m0inv_ = ~inv + 1;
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
