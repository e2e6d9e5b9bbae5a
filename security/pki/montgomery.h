#pragma once

// MONTGOMERY: multiplication modulo a fixed odd modulus in Montgomery form (R = 2^(64n)),
// the inner loop of every RSA exponentiation. Elements are vectors of exactly n limbs,
// always fully reduced (below the modulus).

#include <cstdint>
#include <vector>

#include "security/pki/big_int.h"

class MONTGOMERY {
public:
	using ELEM = std::vector<std::uint64_t>;

	// The modulus must be odd and at least 1; check Usable() before anything else.
	explicit MONTGOMERY(const BIG_INT& modulus);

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

private:
	std::size_t n_ = 0;
	std::vector<std::uint64_t> m_;
	std::uint64_t m0inv_ = 0; // -m^-1 mod 2^64
	ELEM rr_;                 // R^2 mod m
	mutable std::vector<std::uint64_t> t_;
};
