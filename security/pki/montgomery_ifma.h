#pragma once

// Two exponentiations modulo 1024-bit moduli at once with AVX-512 IFMA (52-bit limbs,
// vpmadd52luq/vpmadd52huq): the halves of an RSA-2048 private operation by the Chinese
// remainder theorem, for processors that have it (UseAvx512Ifma). Internal to security/pki.
//
// The moduli, bases and exponents are secret: nothing branches on them or indexes memory
// by them; each table look-up reads every entry.

#include <cstddef>
#include <cstdint>

namespace mont_detail {

// The limb count (of 64 bits) of each modulus.
constexpr std::size_t kIfmaLimbs = 16;

// One of the two exponentiations: out = base^exponent mod modulus, all kIfmaLimbs limbs.
// The modulus is odd and above 1, base is below it, rr = 2^2080 mod modulus; out is fully
// reduced and may alias base.
struct IFMA_EXP {
	std::uint64_t* out;
	const std::uint64_t* base;
	const std::uint64_t* exponent;
	const std::uint64_t* modulus;
	const std::uint64_t* rr;
};

// Runs both exponentiations interleaved, with fixed 5-bit windows over all 1024 bits of
// each exponent.
void ExpPairIfma(const IFMA_EXP& first, const IFMA_EXP& second);
// The same code on plain 64-bit lanes, for any processor: for tests and the constant-time
// check under Valgrind, whose virtual processor has no AVX-512.
void ExpPairIfmaEmulated(const IFMA_EXP& first, const IFMA_EXP& second);

// The radix changes, exposed for tests: 16 limbs of 64 bits to 20 of 52 (each below 2^52)
// and back (x below 2^1024).
void To52(std::uint64_t* out20, const std::uint64_t* x16);
void From52(std::uint64_t* out16, const std::uint64_t* x20);

} // namespace mont_detail
