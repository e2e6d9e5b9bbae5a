#pragma once

// Constant-time helpers: comparisons become all-ones or all-zero masks, selections use the
// masks, and a value barrier keeps the compiler from turning the masks back into branches.
// Used wherever secret data (tags, padding, keys) decides a result.

#include <cstddef>
#include <cstdint>
#include <string>

// CtBarrier returns `v` unchanged, hidden from the optimiser.
inline std::uint32_t CtBarrier(std::uint32_t v)
{
	__asm__("" : "+r"(v));
	return v;
}

// CtIsZero: 0xffffffff when v == 0, else 0.
inline std::uint32_t CtIsZero(std::uint32_t v)
{
	v = CtBarrier(v);
	return ~(0u - ((v | (0u - v)) >> 31));
}

// CtEq: 0xffffffff when a == b, else 0.
inline std::uint32_t CtEq(std::uint32_t a, std::uint32_t b)
{
	return CtIsZero(a ^ b);
}

// CtLt: 0xffffffff when a < b (unsigned), else 0.
inline std::uint32_t CtLt(std::uint32_t a, std::uint32_t b)
{
	a = CtBarrier(a);
	// The borrow of a - b, computed without a branch.
	return 0u - ((a ^ ((a ^ b) | ((a - b) ^ a))) >> 31);
}

// CtSelect: `a` where mask is all ones, `b` where it is zero.
inline std::uint32_t CtSelect(std::uint32_t mask, std::uint32_t a, std::uint32_t b)
{
	mask = CtBarrier(mask);
	return (mask & a) | (~mask & b);
}

// CtMemEqual: true when the `len` bytes at a and b are equal; the time depends on `len` only.
[[nodiscard]] inline bool CtMemEqual(const void* a, const void* b, size_t len)
{
	const auto* x = static_cast<const std::uint8_t*>(a);
	const auto* y = static_cast<const std::uint8_t*>(b);
	std::uint32_t diff = 0;
	for(size_t i = 0; i < len; i++)
		diff |= x[i] ^ y[i];
	return CtIsZero(diff) != 0;
}

// SecureWipe sets `len` bytes to zero in a way the compiler may not drop as a dead store.
inline void SecureWipe(void* p, size_t len)
{
	auto* b = static_cast<volatile std::uint8_t*>(p);
	for(size_t i = 0; i < len; i++)
		b[i] = 0;
}

// WipeString zeroes every byte the string's buffer holds, its spare capacity included, and
// empties it.
inline void WipeString(std::string& s)
{
	s.resize(s.capacity());
	SecureWipe(s.data(), s.size());
	s.clear();
}
