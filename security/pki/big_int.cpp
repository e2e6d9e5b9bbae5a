#include "security/pki/big_int.h"

#include <algorithm>

#include "security/pki/big_int_mul.h"

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

void BIG_INT::Set(u64 value)
{
	limbs.assign(1, value);
	negative = false;
	invalid = false;
}

void BIG_INT::FromBytes(const std::uint8_t* bytes, std::uint32_t count)
{
	limbs.clear();
	negative = false;
	limbs.reserve((count + 7) / 8);
	u64 limb = 0;
	unsigned shift = 0;
	for(std::uint32_t i = count; i-- > 0;) {
		limb |= static_cast<u64>(bytes[i]) << shift;
		shift += 8;
		if(shift == 64) {
			limbs.push_back(limb);
			limb = 0;
			shift = 0;
		}
	}
	if(limb)
		limbs.push_back(limb);
}

void BIG_INT::FromBytes(std::string_view bytes)
{
	FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

std::string BIG_INT::ToBytes() const
{
	std::string out;
	std::size_t n = SignificantLimbs();
	out.reserve(n * 8);
	for(std::size_t i = n; i-- > 0;)
		for(int b = 56; b >= 0; b -= 8) {
			char c = static_cast<char>(limbs[i] >> b);
			if(out.empty() && c == 0)
				continue;
			out += c;
		}
	return out;
}

std::string BIG_INT::ToBytesPadded(std::size_t width) const
{
	std::string bytes = ToBytes();
	if(bytes.size() > width)
		return {};
	return std::string(width - bytes.size(), '\0') + bytes;
}

std::size_t BIG_INT::SignificantLimbs() const
{
	std::size_t n = limbs.size();
	while(n && limbs[n - 1] == 0)
		--n;
	return n;
}

bool BIG_INT::IsZero() const
{
	return SignificantLimbs() == 0;
}

std::uint32_t BIG_INT::BitLength() const
{
	std::size_t n = SignificantLimbs();
	if(!n)
		return 0;
	return static_cast<std::uint32_t>(n * 64 - __builtin_clzll(limbs[n - 1]));
}

bool BIG_INT::TestBit(std::uint32_t index) const
{
	std::size_t limb = index / 64;
	return limb < limbs.size() && (limbs[limb] >> (index % 64) & 1);
}

int BIG_INT::CompareMagnitude(const BIG_INT& other) const
{
	std::size_t a = SignificantLimbs(), b = other.SignificantLimbs();
	if(a != b)
		return a < b ? -1 : 1;
	for(std::size_t i = a; i-- > 0;)
		if(limbs[i] != other.limbs[i])
			return limbs[i] < other.limbs[i] ? -1 : 1;
	return 0;
}

bool BIG_INT::Equals(const BIG_INT& other) const
{
	return CompareMagnitude(other) == 0;
}

void BIG_INT::Add(const BIG_INT& other)
{
	if(negative != other.negative) {
		if(other.negative) {
			Sub(other);
		}
		else {
			BIG_INT result = other;
			result.Sub(*this);
			*this = std::move(result);
		}
		return;
	}
	std::size_t n = std::max(SignificantLimbs(), other.SignificantLimbs());
	limbs.resize(n + 1, 0);
	std::size_t m = other.SignificantLimbs();
	u64 carry = 0;
	for(std::size_t i = 0; i < n; ++i) {
		u128 sum = static_cast<u128>(limbs[i]) + (i < m ? other.limbs[i] : 0) + carry;
		limbs[i] = static_cast<u64>(sum);
		carry = static_cast<u64>(sum >> 64);
	}
	limbs[n] = carry;
}

// Subtracts the first `count` limbs of b from a (|a| >= |b|), borrowing upward.
static void SubtractLimbs(std::vector<u64>& a, const u64* b, std::size_t count)
{
	u64 borrow = 0;
	std::size_t i = 0;
	for(; i < count; ++i) {
		u64 x = a[i], y = b[i];
		u64 d = x - y - borrow;
		borrow = (x < y) || (x - y < borrow) ? 1 : 0;
		a[i] = d;
	}
	for(; borrow && i < a.size(); ++i)
		borrow = a[i]-- == 0 ? 1 : 0;
}

void BIG_INT::Sub(const BIG_INT& other)
{
	if(&other == this) {
		std::fill(limbs.begin(), limbs.end(), 0);
		negative = true;
		return;
	}
	if(CompareMagnitude(other) > 0) {
		SubtractLimbs(limbs, other.limbs.data(), other.SignificantLimbs());
		negative = false;
	}
	else {
		std::vector<u64> old = std::move(limbs);
		limbs = other.limbs;
		SubtractLimbs(limbs, old.data(), std::min(old.size(), limbs.size()));
		negative = true;
	}
}

void BIG_INT::Mul(const BIG_INT& other)
{
	std::size_t m = std::max(SignificantLimbs(), other.SignificantLimbs());
	std::size_t ta = SignificantLimbs(), tb = other.SignificantLimbs();
	std::vector<u64> product(2 * m, 0);
	if(ta && tb)
		big_int_detail::MulLimbs(product.data(), limbs.data(), ta, other.limbs.data(), tb);
	negative = negative != other.negative;
	invalid = false;
	limbs = std::move(product);
}

void BIG_INT::ShiftLeft(std::uint32_t bits, u64* outCarry)
{
	negative = invalid = false;
	std::size_t n = limbs.size();
	std::size_t whole = bits / 64;
	unsigned part = bits % 64;
	if(whole) {
		for(std::size_t i = n; i-- > 0;)
			limbs[i] = i >= whole ? limbs[i - whole] : 0;
	}
	u64 carry = 0;
	if(part)
		for(std::size_t i = 0; i < n; ++i) {
			u64 next = limbs[i] >> (64 - part);
			limbs[i] = limbs[i] << part | carry;
			carry = next;
		}
	if(outCarry)
		*outCarry = carry;
}

void BIG_INT::ShiftRight(std::uint32_t bits, u64* outLow)
{
	negative = invalid = false;
	std::size_t n = limbs.size();
	std::size_t whole = bits / 64;
	unsigned part = bits % 64;
	if(whole) {
		for(std::size_t i = 0; i < n; ++i)
			limbs[i] = i + whole < n ? limbs[i + whole] : 0;
	}
	u64 low = 0;
	if(part)
		for(std::size_t i = n; i-- > 0;) {
			u64 next = limbs[i] << (64 - part);
			limbs[i] = limbs[i] >> part | low;
			low = next;
		}
	if(outLow)
		*outLow = low;
}

void BIG_INT::And(const BIG_INT& other)
{
	std::size_t m = other.SignificantLimbs();
	for(std::size_t i = 0; i < limbs.size(); ++i)
		limbs[i] &= i < m ? other.limbs[i] : 0;
}

void BIG_INT::Or(const BIG_INT& other)
{
	std::size_t m = other.SignificantLimbs();
	if(limbs.size() < m)
		limbs.resize(m, 0);
	for(std::size_t i = 0; i < m; ++i)
		limbs[i] |= other.limbs[i];
}

void BIG_INT::ClearBit(std::uint32_t index)
{
	std::size_t limb = index / 64;
	if(limb < limbs.size())
		limbs[limb] &= ~(u64{1} << (index % 64));
}

void BIG_INT::SetBit(std::uint32_t index)
{
	Limb(static_cast<std::int32_t>(index / 64)) |= u64{1} << (index % 64);
}

u64& BIG_INT::Limb(std::int32_t index)
{
	std::size_t i = static_cast<std::size_t>(index < 0 ? 0 : index);
	if(limbs.size() <= i)
		limbs.resize(i + 1, 0);
	return limbs[i];
}

// Divides the 128-bit (high, low) by d, where high < d: quotient and remainder.
static inline u64 DivideTwoLimbs(u64 high, u64 low, u64 d, u64& remainder)
{
	u64 q;
	// divq directly: the compiler's 128/64 helper is several times slower.
	__asm__("divq %[d]" : "=a"(q), "=d"(remainder) : [d] "r"(d), "a"(low), "d"(high));
	return q;
}

// Divides the u limbs of `n` by the single limb d (not zero): the quotient's u limbs, and
// the remainder in `outRemainder`.
static std::vector<u64> DivideByLimb(const std::vector<u64>& n, std::size_t u, u64 d, u64& outRemainder)
{
	unsigned s = static_cast<unsigned>(__builtin_clzll(d));
	d <<= s;
	std::vector<u64> q(u, 0);
	// The dividend is shifted by s on the fly; its top s bits start the remainder.
	u64 r = (u && s) ? n[u - 1] >> (64 - s) : 0;
	for(std::size_t i = u; i-- > 0;) {
		u64 hi = n[i], lo = i ? n[i - 1] : 0;
		u64 limb = s ? (hi << s | lo >> (64 - s)) : hi;
		q[i] = DivideTwoLimbs(r, limb, d, r);
	}
	outRemainder = r >> s;
	return q;
}

// Knuth's step D3: the estimate of the quotient limb of the window un[j .. j + v], corrected
// with the divisor's two top limbs d1 and d2 so that it is at most one too large.
static u64 EstimateQuotientLimb(const std::vector<u64>& un, std::size_t j, std::size_t v, u64 d1, u64 d2)
{
	u64 qhat, rhat;
	bool rhatOverflow = false;
	if(un[j + v] >= d1) {
		// The window's top limb equals the divisor's (it never exceeds it).
		qhat = ~u64{0};
		u128 sum = static_cast<u128>(un[j + v - 1]) + d1;
		rhat = static_cast<u64>(sum);
		rhatOverflow = (sum >> 64) != 0;
	}
	else {
		qhat = DivideTwoLimbs(un[j + v], un[j + v - 1], d1, rhat);
	}
	for(int k = 0; k < 2 && !rhatOverflow; ++k) {
		u128 lhs = static_cast<u128>(qhat) * d2;
		u128 rhs = static_cast<u128>(rhat) << 64 | un[j + v - 2];
		if(lhs <= rhs)
			break;
		--qhat;
		u128 sum = static_cast<u128>(rhat) + d1;
		rhat = static_cast<u64>(sum);
		rhatOverflow = (sum >> 64) != 0;
	}
	return qhat;
}

// Knuth's steps D4 to D6: subtracts qhat times the divisor dn (v limbs) from the window
// un[j .. j + v] and adds the divisor back when qhat was one too large; returns the
// quotient limb.
static u64 SubtractMultiple(std::vector<u64>& un, std::size_t j, const std::vector<u64>& dn, std::size_t v, u64 qhat)
{
	// Multiply and subtract.
	u64 borrow = 0, carry = 0;
	for(std::size_t i = 0; i < v; ++i) {
		u128 p = static_cast<u128>(qhat) * dn[i] + carry;
		carry = static_cast<u64>(p >> 64);
		u64 pl = static_cast<u64>(p);
		u64 x = un[i + j];
		u64 d = x - pl - borrow;
		borrow = (x < pl) || (x - pl < borrow) ? 1 : 0;
		un[i + j] = d;
	}
	u64 x = un[j + v];
	un[j + v] = x - carry - borrow;
	bool below = (x < carry) || (x - carry < borrow);
	if(below) {
		// Add back: q-hat was one too large.
		--qhat;
		u64 c = 0;
		for(std::size_t i = 0; i < v; ++i) {
			u128 sum = static_cast<u128>(un[i + j]) + dn[i] + c;
			un[i + j] = static_cast<u64>(sum);
			c = static_cast<u64>(sum >> 64);
		}
		un[j + v] += c;
	}
	return qhat;
}

// Knuth, TAOCP vol. 2, 4.3.1, Algorithm D on 64-bit limbs: the u limbs of `n` by the v
// limbs of `divisor` (v >= 2, top limb not zero, u >= v). Returns the quotient's u - v + 1
// limbs; the remainder's v limbs go to `outRemainder`.
static std::vector<u64> DivideLong(const std::vector<u64>& n, std::size_t u, const std::vector<u64>& divisor,
                                   std::size_t v, std::vector<u64>& outRemainder)
{
	unsigned s = static_cast<unsigned>(__builtin_clzll(divisor[v - 1]));
	std::vector<u64> dn(v), un(u + 1);
	for(std::size_t i = v; i-- > 0;)
		dn[i] = s ? (divisor[i] << s | (i ? divisor[i - 1] >> (64 - s) : 0)) : divisor[i];
	un[u] = s ? n[u - 1] >> (64 - s) : 0;
	for(std::size_t i = u; i-- > 0;)
		un[i] = s ? (n[i] << s | (i ? n[i - 1] >> (64 - s) : 0)) : n[i];
	std::vector<u64> q(u - v + 1, 0);
	u64 d1 = dn[v - 1], d2 = dn[v - 2];
	for(std::size_t j = u - v + 1; j-- > 0;)
		q[j] = SubtractMultiple(un, j, dn, v, EstimateQuotientLimb(un, j, v, d1, d2));
	outRemainder.resize(v);
	for(std::size_t i = 0; i < v; ++i)
		outRemainder[i] = s ? (un[i] >> s | un[i + 1] << (64 - s)) : un[i];
	return q;
}

void BIG_INT::DivMod(const BIG_INT& divisor, BIG_INT* outRemainder)
{
	if(outRemainder)
		outRemainder->Set(0);
	std::size_t u = SignificantLimbs(), v = divisor.SignificantLimbs();
	bool quotientNegative = negative != divisor.negative;
	bool remainderNegative = negative;
	if(v == 0) {
		std::fill(limbs.begin(), limbs.end(), ~u64{0});
		invalid = true;
		return;
	}
	BIG_INT remainder;
	if(v == 1) {
		u64 r = 0;
		limbs = DivideByLimb(limbs, u, divisor.limbs[0], r);
		remainder.Set(r);
	}
	else if(u < v || (u == v && CompareMagnitude(divisor) < 0)) {
		remainder.limbs.assign(limbs.begin(), limbs.begin() + static_cast<std::ptrdiff_t>(u));
		std::fill(limbs.begin(), limbs.end(), 0);
	}
	else if(u == v && CompareMagnitude(divisor) == 0) {
		limbs.assign(1, 1);
	}
	else {
		limbs = DivideLong(limbs, u, divisor.limbs, v, remainder.limbs);
	}
	negative = quotientNegative;
	invalid = false;
	if(outRemainder) {
		remainder.negative = remainderNegative;
		*outRemainder = std::move(remainder);
	}
}

void BIG_INT::Mod(const BIG_INT& divisor)
{
	BIG_INT quotient = *this;
	BIG_INT remainder;
	quotient.DivMod(divisor, &remainder);
	*this = std::move(remainder);
}

BIG_INT Add(const BIG_INT& a, const BIG_INT& b)
{
	BIG_INT r = a;
	r.Add(b);
	return r;
}

BIG_INT Sub(const BIG_INT& a, const BIG_INT& b)
{
	BIG_INT r = a;
	r.Sub(b);
	return r;
}

BIG_INT Mul(const BIG_INT& a, const BIG_INT& b)
{
	BIG_INT r = a;
	r.Mul(b);
	return r;
}

BIG_INT ShiftLeft(const BIG_INT& a, std::uint32_t bits)
{
	BIG_INT r = a;
	r.ShiftLeft(bits);
	return r;
}
