// The constant-time operations of MONTGOMERY: a secret modulus, reduction, subtraction and
// fixed-window exponentiation. Masks select; loops run over public limb counts only.

#include <algorithm>

#include "security/crypto/ct_check.h"
#include "security/pki/montgomery.h"
#include "security/pki/montgomery_adx.h"
#include "security/pki/montgomery_ct.h"

using mont_detail::Barrier;
using mont_detail::FinalSubtract;
using mont_detail::NonZeroMask;
using mont_detail::WindowAt;
using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

namespace {

constexpr unsigned kWindow = 5;
constexpr u64 kOne = 1;

// The bit length of the n-limb value x, without a branch on its limbs.
u64 BitLength(const u64* x, std::size_t n)
{
	u64 length = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u64 here = 64 * i + 64 - static_cast<u64>(__builtin_clzll(x[i] | 1));
		u64 mask = NonZeroMask(x[i]);
		length = (here & mask) | (length & ~mask);
	}
	return length;
}

} // namespace

MONTGOMERY::MONTGOMERY(const u64* modulus, std::size_t n)
{
	if(n == 0)
		return;
	m_.assign(modulus, modulus + n);
	u64 bits = BitLength(modulus, n);
	// The modulus's length is public (the key size).
	CtDeclassify(&bits, sizeof bits);
	if(bits < 2)
		return;
	SetInverse();
	n_ = n;
	t_.assign(2 * n + 1, 0);
	// 2^(bits-1) < m: doubled up to R it gives R mod m, the Montgomery form of 2^0.
	ELEM x(n, 0);
	x[(bits - 1) / 64] = u64{1} << ((bits - 1) % 64);
	for(u64 k = bits - 1; k < 64 * n; ++k)
		AddMod(x, x, x);
	// x is the Montgomery form of 2^j; a square makes it 2^(2j), a doubling 2^(j+1). The
	// bits of 64n lead j to 64n: R^2 mod m.
	const u64 target = 64 * n;
	int top = 63 - __builtin_clzll(target);
	AddMod(x, x, x);
	for(int b = top - 1; b >= 0; --b) {
		Mul(x, x, x);
		if(target >> b & 1)
			AddMod(x, x, x);
	}
	rr_ = std::move(x);
}

void MONTGOMERY::AddMod(ELEM& out, const ELEM& a, const ELEM& b) const
{
	u64 t[mont_detail::kMaxAdxLimbs + 1];
	std::vector<u64> big;
	u64* sum = t;
	if(n_ > mont_detail::kMaxAdxLimbs) {
		big.resize(n_ + 1);
		sum = big.data();
	}
	u64 carry = 0;
	for(std::size_t j = 0; j < n_; ++j) {
		u128 s = static_cast<u128>(a[j]) + b[j] + carry;
		sum[j] = static_cast<u64>(s);
		carry = static_cast<u64>(s >> 64);
	}
	sum[n_] = carry;
	out.resize(n_);
	FinalSubtract(out.data(), sum, m_.data(), n_);
}

MONTGOMERY::ELEM MONTGOMERY::Reduce(const u64* x, std::size_t count) const
{
	const std::size_t n = n_;
	ELEM acc(n, 0), chunk(n), part;
	std::size_t chunks = (count + n - 1) / n;
	for(std::size_t c = chunks; c-- > 0;) {
		std::fill(chunk.begin(), chunk.end(), 0);
		std::copy(x + c * n, x + std::min(count, (c + 1) * n), chunk.begin());
		// acc = acc R + chunk R (each product is below m R: a valid Montgomery input).
		Mul(acc, acc, rr_);
		Mul(part, chunk, rr_);
		AddMod(acc, acc, part);
	}
	return acc;
}

MONTGOMERY::ELEM MONTGOMERY::Plain(const ELEM& a) const
{
	ELEM unit(n_, 0), out;
	unit[0] = 1;
	Mul(out, a, unit);
	return out;
}

void MONTGOMERY::SubMod(ELEM& out, const ELEM& a, const ELEM& b) const
{
	const std::size_t n = n_;
	out.resize(n);
	u64 borrow = 0;
	for(std::size_t j = 0; j < n; ++j) {
		u128 d = static_cast<u128>(a[j]) - b[j] - borrow;
		out[j] = static_cast<u64>(d);
		borrow = static_cast<u64>(d >> 64) & 1;
	}
	u64 mask = Barrier(0 - borrow), carry = 0;
	for(std::size_t j = 0; j < n; ++j) {
		u128 s = static_cast<u128>(out[j]) + (m_[j] & mask) + carry;
		out[j] = static_cast<u64>(s);
		carry = static_cast<u64>(s >> 64);
	}
}

MONTGOMERY::ELEM MONTGOMERY::Exp(const ELEM& base, const u64* e, std::size_t limbs) const
{
	const std::size_t n = n_;
	if(limbs == 0)
		return Reduce(&kOne, 1);
	constexpr std::size_t kEntries = std::size_t{1} << kWindow;
	std::vector<u64> table(kEntries * n);
	ELEM entry(n, 0), acc;
	entry[0] = 1;
	Mul(entry, entry, rr_); // R mod m: the Montgomery form of 1
	std::copy(entry.begin(), entry.end(), table.begin());
	std::copy(base.begin(), base.end(), table.begin() + static_cast<std::ptrdiff_t>(n));
	entry = base;
	for(std::size_t k = 2; k < kEntries; ++k) {
		Mul(entry, entry, base);
		std::copy(entry.begin(), entry.end(), table.begin() + static_cast<std::ptrdiff_t>(k * n));
	}
	// Every entry is read; the wanted one passes its mask.
	auto select = [&](ELEM& out, u64 index) {
		std::fill(out.begin(), out.end(), 0);
		for(std::size_t k = 0; k < kEntries; ++k) {
			u64 mask = ~NonZeroMask(k ^ index);
			const u64* row = table.data() + k * n;
			for(std::size_t j = 0; j < n; ++j)
				out[j] |= row[j] & mask;
		}
	};
	const std::size_t bits = 64 * limbs;
	std::size_t first = bits % kWindow ? bits % kWindow : kWindow;
	std::size_t pos = bits - first;
	acc.resize(n);
	select(acc, WindowAt(e, limbs, pos, static_cast<unsigned>(first)));
	while(pos > 0) {
		pos -= kWindow;
		for(unsigned s = 0; s < kWindow; ++s)
			Mul(acc, acc, acc);
		select(entry, WindowAt(e, limbs, pos, kWindow));
		Mul(acc, acc, entry);
	}
	std::fill(table.begin(), table.end(), 0);
	return acc;
}
