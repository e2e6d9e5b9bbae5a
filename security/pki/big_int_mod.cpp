// Modular exponentiation, greatest common divisor and modular inverse on BIG_INT.

#include "security/pki/big_int.h"
#include "security/pki/montgomery.h"

namespace {

// Window width of the sliding-window exponentiation for an exponent of `bits` bits: the
// table of 2^w odd powers pays for itself from these sizes on. Below 16 bits the binary
// method (a window of one bit) is used.
unsigned WindowBits(std::uint32_t bits)
{
	if(bits < 16)
		return 0;
	if(bits < 64)
		return 1;
	if(bits < 240)
		return 2;
	if(bits < 768)
		return 3;
	if(bits < 1024)
		return 4;
	if(bits < 2048)
		return 5;
	if(bits < 4096)
		return 6;
	return 7;
}

// Products reduced in Montgomery form (odd moduli).
struct MONT_RING {
	const MONTGOMERY& mont;
	using ELEM = MONTGOMERY::ELEM;
	ELEM To(const BIG_INT& a) const { return mont.To(a); }
	BIG_INT From(const ELEM& a) const { return mont.From(a); }
	void Mul(ELEM& out, const ELEM& a, const ELEM& b) const { mont.Mul(out, a, b); }
};

// Products reduced by long division (even moduli).
struct DIV_RING {
	const BIG_INT& modulus;
	using ELEM = BIG_INT;
	ELEM To(const BIG_INT& a) const
	{
		BIG_INT r = a;
		r.negative = false;
		r.Mod(modulus);
		return r;
	}
	BIG_INT From(const ELEM& a) const { return a; }
	void Mul(ELEM& out, const ELEM& a, const ELEM& b) const
	{
		BIG_INT p = a;
		p.Mul(b);
		p.Mod(modulus);
		out = std::move(p);
	}
};

// Left-to-right sliding windows (HAC 14.85): a window opens at a 1 bit, spans at most w+1
// bits and ends at its last 1 bit; its odd value selects base^v from the table.
template <class RING>
BIG_INT SlidingWindow(const RING& ring, const BIG_INT& base, const BIG_INT& exponent)
{
	using ELEM = typename RING::ELEM;
	std::uint32_t bits = exponent.BitLength();
	unsigned w = WindowBits(bits);
	std::vector<ELEM> table(std::size_t{1} << w);
	table[0] = ring.To(base);
	if(w) {
		ELEM square;
		ring.Mul(square, table[0], table[0]);
		for(std::size_t k = 1; k < table.size(); ++k)
			ring.Mul(table[k], table[k - 1], square);
	}
	ELEM acc;
	bool have = false;
	std::int64_t i = static_cast<std::int64_t>(bits) - 1;
	while(i >= 0) {
		if(!exponent.TestBit(static_cast<std::uint32_t>(i))) {
			ring.Mul(acc, acc, acc);
			--i;
			continue;
		}
		std::int64_t low = i - static_cast<std::int64_t>(w);
		if(low < 0)
			low = 0;
		while(!exponent.TestBit(static_cast<std::uint32_t>(low)))
			++low;
		unsigned value = 0;
		for(std::int64_t b = i; b >= low; --b)
			value = value << 1 | (exponent.TestBit(static_cast<std::uint32_t>(b)) ? 1 : 0);
		const ELEM& entry = table[(value - 1) / 2];
		if(have) {
			for(std::int64_t b = i; b >= low; --b)
				ring.Mul(acc, acc, acc);
			ring.Mul(acc, acc, entry);
		}
		else {
			acc = entry;
			have = true;
		}
		i = low - 1;
	}
	return ring.From(acc);
}

} // namespace

BIG_INT BIG_INT::ModExp(const BIG_INT& base, const BIG_INT& exponent, const BIG_INT& modulus)
{
	BIG_INT result;
	if(modulus.IsZero()) {
		// No residue classes modulo zero: an explicit failure rather than garbage.
		result.invalid = true;
		return result;
	}
	BIG_INT m = modulus;
	m.negative = false;
	if(exponent.IsZero() || exponent.BitLength() == 1) {
		result = exponent.IsZero() ? BIG_INT(1) : base;
		result.negative = false;
		result.Mod(m);
		return result;
	}
	if(m.IsOdd()) {
		MONTGOMERY mont(m);
		return SlidingWindow(MONT_RING{mont}, base, exponent);
	}
	return SlidingWindow(DIV_RING{m}, base, exponent);
}

BIG_INT BIG_INT::Gcd(const BIG_INT& a, const BIG_INT& b)
{
	// Binary (Stein) algorithm; the common factor 2^k is taken out first.
	BIG_INT u = a, v = b;
	u.negative = v.negative = false;
	if(u.IsZero())
		return v;
	if(v.IsZero())
		return u;
	std::uint32_t k = 0;
	while(!u.IsOdd() && !v.IsOdd()) {
		u.ShiftRight(1);
		v.ShiftRight(1);
		++k;
	}
	while(!u.IsOdd())
		u.ShiftRight(1);
	// u is odd from here on.
	while(!v.IsZero()) {
		while(!v.IsOdd())
			v.ShiftRight(1);
		if(u.CompareMagnitude(v) > 0)
			std::swap(u, v);
		v.Sub(u);
		v.negative = false;
	}
	u.limbs.push_back(0);
	u.ShiftLeft(k % 64);
	if(k >= 64)
		u.limbs.insert(u.limbs.begin(), k / 64, 0);
	return u;
}

BIG_INT BIG_INT::ModInverse(const BIG_INT& m, const BIG_INT& a)
{
	// Extended Euclid on non-negative remainders; the coefficients are kept unsigned and
	// their signs alternate, so only the parity of the step count is tracked.
	BIG_INT r0 = m, r1 = a;
	r0.negative = r1.negative = false;
	if(r1.CompareMagnitude(r0) >= 0)
		r1.Mod(r0);
	BIG_INT x0, x1(1);
	x0.Set(0);
	int sign = -1;
	while(!r1.IsZero()) {
		BIG_INT q = r0, r2;
		q.DivMod(r1, &r2);
		BIG_INT x2 = x1;
		x2.Mul(q);
		x2.Add(x0);
		r0 = std::move(r1);
		r1 = std::move(r2);
		x0 = std::move(x1);
		x1 = std::move(x2);
		sign = -sign;
	}
	BIG_INT result;
	result.Set(0);
	if(!r0.Equals(BIG_INT(1)))
		return result;
	BIG_INT mod = m;
	mod.negative = false;
	if(sign > 0) {
		x0.Mod(mod);
		return x0;
	}
	x0.Mod(mod);
	result = mod;
	result.Sub(x0);
	result.negative = false;
	result.Mod(mod);
	return result;
}
