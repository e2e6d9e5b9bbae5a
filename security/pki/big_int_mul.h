#pragma once

// The limb products behind BIG_INT::Mul: schoolbook rows (MULX/ADX where present) and
// Karatsuba above a measured size. Internal to security/pki.

#include <cstddef>
#include <cstdint>

namespace big_int_detail {

// Operands of at least this many limbs each are split (Karatsuba); measured with
// bench/pki_bench (OursMul) against the schoolbook rows.
constexpr std::size_t kKaratsubaLimbs = 32;

// product[0..ta+tb) = a * b; ta, tb >= 1; product must start zeroed.
void MulLimbs(std::uint64_t* product, const std::uint64_t* a, std::size_t ta, const std::uint64_t* b, std::size_t tb);

} // namespace big_int_detail
