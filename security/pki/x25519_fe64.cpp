#include "security/pki/x25519_fe64.h"

#ifdef FERROWICK_X25519_FE64

#include <cstring>

#include "security/crypto/digest_util.h"

namespace x25519_detail {

namespace {

using digest_detail::LoadLe64;
using digest_detail::StoreLe64;

__extension__ typedef unsigned __int128 u128;

void SquareTimes(FE64& r, const FE64& a, int times)
{
	Fe64Square(r, a);
	for(int i = 1; i < times; ++i)
		Fe64Square(r, r);
}

// Swaps a and b when swap is 1, leaves them when it is 0: a mask, no branch.
void ConditionalSwap(FE64& a, FE64& b, u64 swap)
{
	u64 mask = 0 - swap;
	__asm__("" : "+r"(mask)); // keeps the compiler from turning the mask back into a branch
	for(int i = 0; i < 4; ++i) {
		u64 t = mask & (a.v[i] ^ b.v[i]);
		a.v[i] ^= t;
		b.v[i] ^= t;
	}
}

// z^(p-2) = z^-1 by a fixed chain: 254 squarings and 11 multiplications.
void Invert(FE64& out, const FE64& z)
{
	FE64 z2, z9, z11, z2_5_0, z2_10_0, z2_20_0, z2_40_0, z2_50_0, z2_100_0, z2_200_0, t;
	Fe64Square(z2, z);
	SquareTimes(t, z2, 2);
	Fe64Mul(z9, t, z);
	Fe64Mul(z11, z9, z2);
	Fe64Square(t, z11);
	Fe64Mul(z2_5_0, t, z9);
	SquareTimes(t, z2_5_0, 5);
	Fe64Mul(z2_10_0, t, z2_5_0);
	SquareTimes(t, z2_10_0, 10);
	Fe64Mul(z2_20_0, t, z2_10_0);
	SquareTimes(t, z2_20_0, 20);
	Fe64Mul(z2_40_0, t, z2_20_0);
	SquareTimes(t, z2_40_0, 10);
	Fe64Mul(z2_50_0, t, z2_10_0);
	SquareTimes(t, z2_50_0, 50);
	Fe64Mul(z2_100_0, t, z2_50_0);
	SquareTimes(t, z2_100_0, 100);
	Fe64Mul(z2_200_0, t, z2_100_0);
	SquareTimes(t, z2_200_0, 50);
	Fe64Mul(t, t, z2_50_0);
	SquareTimes(t, t, 5);
	Fe64Mul(out, t, z11);
}

} // namespace

void Fe64Canonical(FE64& r, const FE64& a)
{
	// a = h 2^255 + l = l + 19 h (mod p), below 2^255 + 19.
	u64 x0 = a.v[0], x1 = a.v[1], x2 = a.v[2], x3 = a.v[3];
	u64 h = x3 >> 63;
	x3 &= ~(u64{1} << 63);
	u128 acc = static_cast<u128>(x0) + 19 * h;
	x0 = static_cast<u64>(acc);
	acc = (acc >> 64) + x1;
	x1 = static_cast<u64>(acc);
	acc = (acc >> 64) + x2;
	x2 = static_cast<u64>(acc);
	x3 += static_cast<u64>(acc >> 64);
	// y = x + 19 reaches bit 255 exactly when x >= p; then x - p = y - 2^255.
	acc = static_cast<u128>(x0) + 19;
	u64 y0 = static_cast<u64>(acc);
	acc = (acc >> 64) + x1;
	u64 y1 = static_cast<u64>(acc);
	acc = (acc >> 64) + x2;
	u64 y2 = static_cast<u64>(acc);
	u64 y3 = x3 + static_cast<u64>(acc >> 64);
	u64 mask = 0 - (y3 >> 63);
	__asm__("" : "+r"(mask));
	y3 &= ~(u64{1} << 63);
	r.v[0] = (mask & y0) | (~mask & x0);
	r.v[1] = (mask & y1) | (~mask & x1);
	r.v[2] = (mask & y2) | (~mask & x2);
	r.v[3] = (mask & y3) | (~mask & x3);
}

void X25519Fe64(std::uint8_t out[32], const std::uint8_t scalar[32], const std::uint8_t u[32])
{
	FE64 x1 = {{LoadLe64(u), LoadLe64(u + 8), LoadLe64(u + 16), LoadLe64(u + 24) & ~(u64{1} << 63)}};
	FE64 x2 = {{1, 0, 0, 0}}, z2 = {{0, 0, 0, 0}}, x3 = x1, z3 = {{1, 0, 0, 0}};
	FE64 a, b, aa, bb, e, c, d, da, cb;
	u64 swap = 0;
	// The ladder of RFC 7748 section 5 over all 255 bits below the top one; the scalar's
	// bits choose the swaps through masks only.
	for(int t = 254; t >= 0; --t) {
		u64 bit = (scalar[t / 8] >> (t % 8)) & 1;
		swap ^= bit;
		ConditionalSwap(x2, x3, swap);
		ConditionalSwap(z2, z3, swap);
		swap = bit;
		Fe64Add(a, x2, z2);
		Fe64Sub(b, x2, z2);
		Fe64Add(c, x3, z3);
		Fe64Sub(d, x3, z3);
		Fe64Square(aa, a);
		Fe64Square(bb, b);
		Fe64Mul(da, d, a);
		Fe64Mul(cb, c, b);
		Fe64Sub(e, aa, bb);
		Fe64Add(x3, da, cb);
		Fe64Square(x3, x3);
		Fe64Sub(z3, da, cb);
		Fe64Square(z3, z3);
		Fe64Mul(z3, z3, x1);
		Fe64Mul(x2, aa, bb);
		Fe64Mul121666(z2, e);
		Fe64Add(z2, z2, bb);
		Fe64Mul(z2, z2, e);
	}
	ConditionalSwap(x2, x3, swap);
	ConditionalSwap(z2, z3, swap);
	Invert(z2, z2);
	Fe64Mul(x2, x2, z2);
	Fe64Canonical(x2, x2);
	for(int i = 0; i < 4; ++i)
		StoreLe64(out + 8 * i, x2.v[i]);
	std::memset(&x2, 0, sizeof x2);
}

} // namespace x25519_detail

#endif
