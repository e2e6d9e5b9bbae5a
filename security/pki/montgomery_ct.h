#pragma once

// Small constant-time helpers shared by the secret-value exponentiations. Internal to
// security/pki.

#include <cstddef>
#include <cstdint>

namespace mont_detail {

// Hides v from the optimiser so that mask arithmetic on it stays arithmetic.
inline std::uint64_t Barrier(std::uint64_t v)
{
	__asm__("" : "+r"(v));
	return v;
}

// All ones when v is not zero, else zero.
inline std::uint64_t NonZeroMask(std::uint64_t v)
{
	v = Barrier(v);
	return 0 - ((v | (0 - v)) >> 63);
}

// Bits [pos, pos + width) of the exponent e of `limbs` limbs; positions are public.
inline std::uint64_t WindowAt(const std::uint64_t* e, std::size_t limbs, std::size_t pos, unsigned width)
{
	std::size_t limb = pos / 64;
	unsigned shift = pos % 64;
	std::uint64_t v = e[limb] >> shift;
	if(shift + width > 64 && limb + 1 < limbs)
		v |= e[limb + 1] << (64 - shift);
	return v & ((std::uint64_t{1} << width) - 1);
}

} // namespace mont_detail
