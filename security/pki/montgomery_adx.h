#pragma once

// Montgomery multiplication with MULX and ADCX/ADOX (two independent carry chains), for
// processors that have them (UseMulxAdx). Internal to montgomery.cpp.

#include <cstddef>
#include <cstdint>

namespace mont_detail {

// The largest modulus, in limbs, the fast path takes (16384 bits).
constexpr std::size_t kMaxAdxLimbs = 256;

// out = a * b / R mod m (R = 2^(64n)), fully reduced; a < R, b < m, n <= kMaxAdxLimbs.
// out may alias a or b. a == b squares (cross products once).
void MulAdx(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* m,
            std::uint64_t m0inv, std::size_t n);

// product[0..ta+tb) += a[0..ta) * b[0..tb) (product zero beyond its first ta limbs at
// the start), row by row on the MULX kernel.
void MulLimbsAdx(std::uint64_t* product, const std::uint64_t* a, std::size_t ta, const std::uint64_t* b,
                 std::size_t tb);

// out = t - m when t >= m, else t (t has n + 1 limbs, t < 2m), chosen by a mask.
void FinalSubtract(std::uint64_t* out, const std::uint64_t* t, const std::uint64_t* m, std::size_t n);

} // namespace mont_detail
