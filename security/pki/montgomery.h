#pragma once

// MONTGOMERY: multiplication modulo a fixed odd modulus in Montgomery form (R = 2^(64n)),
// the inner loop of every RSA exponentiation. Elements are vectors of exactly n limbs,
// always fully reduced (below the modulus).
//
// A modulus that is a secret (an RSA prime) takes the second constructor: from there on
// nothing branches on or indexes memory by the modulus, the operands or an exponent; only
// the limb count and the bit length of the modulus are treated as public.

#include <cstdint>
#include <vector>

#include "security/pki/big_int.h"

class MONTGOMERY {
public:
	using ELEM = std::vector<std::uint64_t>;

	// The modulus must be odd and at least 1; check Usable() before anything else.
	explicit MONTGOMERY(const BIG_INT& modulus);
	// A secret odd modulus of exactly n limbs (leading zero limbs allowed but slow).
	MONTGOMERY(const std::uint64_t* modulus, std::size_t n);

	[[nodiscard]] bool Usable() const { return n_ > 0; }
	[[nodiscard]] std::size_t Limbs() const { return n_; }

	// To: a (reduced modulo the modulus first when it is not below it) times R.
	[[nodiscard]] ELEM To(const BIG_INT& a) const;
	// From: back to an ordinary value.
	[[nodiscard]] BIG_INT From(const ELEM& a) const;
	// One: R mod m, the Montgomery form of 1.
	[[nodiscard]] ELEM One() const;
	// Mul: out = a * b / R mod m. out may alias a or b.
	void Mul(ELEM& out, const ELEM& a, const ELEM& b) const;

	// The operations below run in constant time for secret values.
	// Reduce: x mod m in Montgomery form, for x of any limb count.
	[[nodiscard]] ELEM Reduce(const std::uint64_t* x, std::size_t count) const;
	// Plain: a back to an ordinary value, as n limbs.
	[[nodiscard]] ELEM Plain(const ELEM& a) const;
	// SubMod: out = a - b mod m (both reduced, any form).
	void SubMod(ELEM& out, const ELEM& a, const ELEM& b) const;
	// Exp: base^e in Montgomery form with fixed 5-bit windows over every bit of the
	// `limbs` limbs of e; each table look-up reads every entry.
	[[nodiscard]] ELEM Exp(const ELEM& base, const std::uint64_t* e, std::size_t limbs) const;

private:
	std::size_t n_ = 0;
	std::vector<std::uint64_t> m_;
	std::uint64_t m0inv_ = 0; // -m^-1 mod 2^64
	ELEM rr_;                 // R^2 mod m
	mutable std::vector<std::uint64_t> t_;

	void SetInverse();
	// out = a + b mod m (both below m); out may alias either.
	void AddMod(ELEM& out, const ELEM& a, const ELEM& b) const;
};
