#pragma once

// BIG_INT: the arbitrary-precision integer of the security code (RSA, key generation).
//
// The magnitude lives in 64-bit limbs, least significant first, not normalised: an empty
// vector and a vector of zero limbs are both zero. Comparisons, tests and conversions look
// only at the significant limbs; the limb count matters to the fixed-width shifts and Limb.
// Values are exchanged as big-endian bytes without leading zeros. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RANDOM_STATE;

class BIG_INT {
public:
	std::vector<std::uint64_t> limbs; // least significant first; empty is zero
	bool negative = false;
	bool invalid = false; // set on the quotient of a division by zero

	BIG_INT() = default;
	explicit BIG_INT(std::uint64_t value) { Set(value); }

	// Set: exactly one limb holding the value; both flags cleared.
	void Set(std::uint64_t value);
	// FromBytes: the non-negative number the big-endian bytes spell.
	void FromBytes(const std::uint8_t* bytes, std::uint32_t count);
	void FromBytes(std::string_view bytes);
	// ToBytes: the magnitude big-endian without leading zero bytes (empty for zero).
	[[nodiscard]] std::string ToBytes() const;
	// ToBytesPadded: the magnitude as exactly `width` bytes, zeros in front; empty when the
	// value does not fit.
	[[nodiscard]] std::string ToBytesPadded(std::size_t width) const;

	[[nodiscard]] bool IsZero() const;
	// Equals: equal magnitudes; signs and leading zero limbs are ignored.
	[[nodiscard]] bool Equals(const BIG_INT& other) const;
	[[nodiscard]] bool IsOdd() const { return !limbs.empty() && (limbs[0] & 1); }
	// CompareMagnitude: -1, 0 or 1 as |this| is below, equal to or above |other|.
	[[nodiscard]] int CompareMagnitude(const BIG_INT& other) const;
	// Number of limbs up to the highest non-zero one.
	[[nodiscard]] std::size_t SignificantLimbs() const;
	// Position of the highest set bit plus one (0 for zero).
	[[nodiscard]] std::uint32_t BitLength() const;
	[[nodiscard]] bool TestBit(std::uint32_t index) const;

	// Add: this = this + other, signed.
	void Add(const BIG_INT& other);
	// Sub: this = |this| - |other|; negative set when that is below zero.
	void Sub(const BIG_INT& other);
	// Mul: this = this * other (schoolbook, 128-bit limb products); other may be this.
	void Mul(const BIG_INT& other);
	// Fixed-width shifts: the limb count stays, bits beyond either end are lost. The out
	// words receive the bits shifted out of the last step (carry right-aligned, low bits
	// left-aligned).
	void ShiftLeft(std::uint32_t bits, std::uint64_t* outCarry = nullptr);
	void ShiftRight(std::uint32_t bits, std::uint64_t* outLow = nullptr);
	void And(const BIG_INT& other);
	void Or(const BIG_INT& other);
	void ClearBit(std::uint32_t index);
	void SetBit(std::uint32_t index);
	// Limb: reference to limb `index`, growing the vector with zero limbs when needed.
	std::uint64_t& Limb(std::int32_t index);

	// DivMod: this = quotient (truncated toward zero); the remainder, with the dividend's
	// sign, goes to outRemainder when given. A zero divisor sets every limb of this to all
	// ones, sets invalid and gives a zero remainder.
	void DivMod(const BIG_INT& divisor, BIG_INT* outRemainder = nullptr);
	// Mod: this = remainder of this divided by the divisor.
	void Mod(const BIG_INT& divisor);

	// ModExp: base^exponent mod modulus, fully reduced (magnitudes). Odd moduli use
	// Montgomery multiplication; every exponent of 16 bits or more uses sliding windows.
	// A zero modulus gives zero with invalid set.
	[[nodiscard]] static BIG_INT ModExp(const BIG_INT& base, const BIG_INT& exponent, const BIG_INT& modulus);
	// Gcd: greatest common divisor of |a| and |b| (binary algorithm).
	[[nodiscard]] static BIG_INT Gcd(const BIG_INT& a, const BIG_INT& b);
	// ModInverse: x in [0, m) with a*x = 1 (mod m); zero when none exists (and for m <= 1).
	[[nodiscard]] static BIG_INT ModInverse(const BIG_INT& m, const BIG_INT& a);
	// Random: a uniform value below 2^bits drawn from the generator.
	[[nodiscard]] static BIG_INT Random(RANDOM_STATE& generator, std::uint32_t bits);
	// IsProbablePrime: Miller-Rabin with `iterations` random single-limb bases; numbers
	// below 2^16 are answered exactly.
	[[nodiscard]] bool IsProbablePrime(RANDOM_STATE& generator, std::int32_t iterations) const;
};

// The non-negative number the big-endian `bytes` spell.
inline BIG_INT BigIntFromBytes(std::string_view bytes)
{
	BIG_INT v;
	v.FromBytes(bytes);
	return v;
}

[[nodiscard]] BIG_INT Add(const BIG_INT& a, const BIG_INT& b);
[[nodiscard]] BIG_INT Sub(const BIG_INT& a, const BIG_INT& b);
[[nodiscard]] BIG_INT Mul(const BIG_INT& a, const BIG_INT& b);
[[nodiscard]] BIG_INT ShiftLeft(const BIG_INT& a, std::uint32_t bits);

// RandomPrime: an odd probable prime of `bits` bits. top/second: 1 sets, 0 clears and any
// other value leaves bit bits-1 / bits-2 as drawn. Candidates are sieved by the odd primes
// up to 997, then tested with `iterations` Miller-Rabin rounds.
[[nodiscard]] BIG_INT RandomPrime(RANDOM_STATE& generator, std::uint32_t bits, std::int32_t iterations,
                                  std::int32_t top, std::int32_t second);

// MillerRabinRounds: the FIPS 186-5 (table B.1) round count for a prime of `bits` bits.
[[nodiscard]] std::int32_t MillerRabinRounds(std::uint32_t bits);
