/*
 * Multiplies a curve point, given by its u-coordinate, by a 32-byte scalar. X25519 clamps a copy
 * of the key and runs either the four-limb ladder or the portable one: Decode, X25519Ladder with
 * X25519Invert, then Encode. Add and Sub leave their limbs uncarried while Mul, Square and
 * Mul121665 end in Carry, so a sum or difference must pass through one of these three before it is
 * added or subtracted again.
 */
#include "security/pki/x25519.h"

#include <cstring>

#include "security/crypto/cpu_features.h"
#include "security/crypto/digest_util.h"
#include "security/pki/x25519_fe64.h"

namespace {

using digest_detail::LoadLe64;
using digest_detail::StoreLe64;

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

constexpr u64 kMask51 = (u64{1} << 51) - 1;

// A field element: value = sum of limb[i] * 2^(51 i). Limbs are normally below 2^52.
struct FE {
	u64 v[5];
};

FE Add(const FE& a, const FE& b)
{
	FE r;
	for(int i = 0; i < 5; ++i)
		r.v[i] = a.v[i] + b.v[i];
	return r;
}

// a - b computed as a + 4p - b, so no limb goes below zero for b below 2^53.
FE Sub(const FE& a, const FE& b)
{
	FE r;
	// The constants are the limbs of 4p: 4 * (2^51 - 19) = 2^53 - 76 here, and 2^53 - 4 for the
	// other four.
	r.v[0] = a.v[0] + 0x1FFFFFFFFFFFB4 - b.v[0];
	for(int i = 1; i < 5; ++i)
		r.v[i] = a.v[i] + 0x1FFFFFFFFFFFFC - b.v[i];
	return r;
}

// Carries the column sums back into 51-bit limbs; what passes 2^255 returns times 19.
FE Carry(u128 c0, u128 c1, u128 c2, u128 c3, u128 c4)
{
	FE r;
	c1 += static_cast<u64>(c0 >> 51);
	r.v[0] = static_cast<u64>(c0) & kMask51;
	c2 += static_cast<u64>(c1 >> 51);
	r.v[1] = static_cast<u64>(c1) & kMask51;
	c3 += static_cast<u64>(c2 >> 51);
	r.v[2] = static_cast<u64>(c2) & kMask51;
	c4 += static_cast<u64>(c3 >> 51);
	r.v[3] = static_cast<u64>(c3) & kMask51;
	// Limb 4 starts at bit 204, so its carry weighs 2^255 = 19 mod p. Limb 1 takes the last carry
	// unmasked and may end slightly above 2^51.
	u128 folded = static_cast<u128>(static_cast<u64>(c4 >> 51)) * 19 + r.v[0];
	r.v[4] = static_cast<u64>(c4) & kMask51;
	r.v[0] = static_cast<u64>(folded) & kMask51;
	r.v[1] += static_cast<u64>(folded >> 51);
	return r;
}

FE Mul(const FE& a, const FE& b)
{
	const u64 *x = a.v, *y = b.v;
	// A product x[i] * y[j] with i + j >= 5 has a factor 2^255 in its weight and wraps to column i
	// + j - 5 times 19, as x[1] * y[4] does into c0.
	u64 y1 = y[1] * 19, y2 = y[2] * 19, y3 = y[3] * 19, y4 = y[4] * 19;
	auto m = [](u64 p, u64 q) { return static_cast<u128>(p) * q; };
	u128 c0 = m(x[0], y[0]) + m(x[1], y4) + m(x[2], y3) + m(x[3], y2) + m(x[4], y1);
	u128 c1 = m(x[0], y[1]) + m(x[1], y[0]) + m(x[2], y4) + m(x[3], y3) + m(x[4], y2);
	u128 c2 = m(x[0], y[2]) + m(x[1], y[1]) + m(x[2], y[0]) + m(x[3], y4) + m(x[4], y3);
	u128 c3 = m(x[0], y[3]) + m(x[1], y[2]) + m(x[2], y[1]) + m(x[3], y[0]) + m(x[4], y4);
	u128 c4 = m(x[0], y[4]) + m(x[1], y[3]) + m(x[2], y[2]) + m(x[3], y[1]) + m(x[4], y[0]);
	return Carry(c0, c1, c2, c3, c4);
}

FE Square(const FE& a, int times = 1)
{
	FE r = a;
	for(int i = 0; i < times; ++i) {
		const u64* x = r.v;
		// Mirrored products of Mul are taken once and doubled: x[1] * y4 + x[4] * y1 becomes 38 *
		// x[1] * x[4].
		u64 d0 = x[0] * 2, d1 = x[1] * 2, d2 = x[2] * 2 * 19, d3 = x[3] * 19, d4 = x[4] * 19;
		auto m = [](u64 p, u64 q) { return static_cast<u128>(p) * q; };
		u128 c0 = m(x[0], x[0]) + m(d4, x[1] * 2) + m(d2, x[3]);
		u128 c1 = m(d0, x[1]) + m(d4, x[2] * 2) + m(d3, x[3]);
		u128 c2 = m(d0, x[2]) + m(x[1], x[1]) + m(d4, x[3] * 2);
		u128 c3 = m(d0, x[3]) + m(d1, x[2]) + m(d4, x[4]);
		u128 c4 = m(d0, x[4]) + m(d1, x[3]) + m(x[2], x[2]);
		r = Carry(c0, c1, c2, c3, c4);
	}
	return r;
}

FE Mul121665(const FE& a)
{
	auto m = [](u64 p) { return static_cast<u128>(p) * 121665; };
	return Carry(m(a.v[0]), m(a.v[1]), m(a.v[2]), m(a.v[3]), m(a.v[4]));
}

// Swaps a and b when swap is 1, leaves them when it is 0, without branching on it.
void ConditionalSwap(FE& a, FE& b, u64 swap)
{
	// 0 - 1 wraps to all ones and 0 - 0 stays zero, so the XOR difference is applied whole or not
	// at all.
	u64 mask = 0 - swap;
	for(int i = 0; i < 5; ++i) {
		u64 t = mask & (a.v[i] ^ b.v[i]);
		a.v[i] ^= t;
		b.v[i] ^= t;
	}
}

FE Decode(const std::uint8_t in[32])
{
	u64 w0 = LoadLe64(in), w1 = LoadLe64(in + 8), w2 = LoadLe64(in + 16), w3 = LoadLe64(in + 24);
	FE r;
	// Limb i starts at bit 51 i: limb 3 at bit 153, which is bit 25 of w2, with its top 12 bits
	// from w3. Values from p to 2^255 - 1 are taken unreduced.
	r.v[0] = w0 & kMask51;
	r.v[1] = (w0 >> 51 | w1 << 13) & kMask51;
	r.v[2] = (w1 >> 38 | w2 << 26) & kMask51;
	r.v[3] = (w2 >> 25 | w3 << 39) & kMask51;
	r.v[4] = (w3 >> 12) & kMask51; // bit 255 is ignored (RFC 7748 section 5)
	return r;
}

// The canonical value below p, as 32 bytes little-endian.
void Encode(std::uint8_t out[32], const FE& a)
{
	FE h = a;
	for(int pass = 0; pass < 3; ++pass) {
		for(int i = 0; i < 4; ++i) {
			h.v[i + 1] += h.v[i] >> 51;
			h.v[i] &= kMask51;
		}
		h.v[0] += 19 * (h.v[4] >> 51);
		h.v[4] &= kMask51;
	}
	// Now every limb is below 2^51 and h < 2^255. q = 1 exactly when h >= p, found by adding 19 and looking at
	// the carry out of bit 255.
	u64 q = (h.v[0] + 19) >> 51;
	q = (h.v[1] + q) >> 51;
	q = (h.v[2] + q) >> 51;
	q = (h.v[3] + q) >> 51;
	q = (h.v[4] + q) >> 51;
	// Adding 19 and dropping bit 255 subtracts p when q is 1: h = p gives 2^255, which leaves 0.
	h.v[0] += 19 * q;
	for(int i = 0; i < 4; ++i) {
		h.v[i + 1] += h.v[i] >> 51;
		h.v[i] &= kMask51;
	}
	h.v[4] &= kMask51;
	u64 w[4] = {h.v[0] | h.v[1] << 51, h.v[1] >> 13 | h.v[2] << 38, h.v[2] >> 26 | h.v[3] << 25,
	            h.v[3] >> 39 | h.v[4] << 12};
	for(int i = 0; i < 4; ++i)
		StoreLe64(out + 8 * i, w[i]);
}

// z^(p-2) = z^-1: 254 squarings and 11 multiplications.
FE X25519Invert(const FE& z)
{
	FE z2 = Square(z);
	FE z9 = Mul(Square(z2, 2), z);
	FE z11 = Mul(z9, z2);
	// The exponent here is 22 + 9 = 31 = 2^5 - 1, and the steps below lengthen that run of ones to
	// 2^250 - 1. The last line reaches (2^250 - 1) * 32 + 11 = 2^255 - 21 = p - 2.
	FE z2_5_0 = Mul(Square(z11), z9);
	FE z2_10_0 = Mul(Square(z2_5_0, 5), z2_5_0);
	FE z2_20_0 = Mul(Square(z2_10_0, 10), z2_10_0);
	FE z2_40_0 = Mul(Square(z2_20_0, 20), z2_20_0);
	FE z2_50_0 = Mul(Square(z2_40_0, 10), z2_10_0);
	FE z2_100_0 = Mul(Square(z2_50_0, 50), z2_50_0);
	FE z2_200_0 = Mul(Square(z2_100_0, 100), z2_100_0);
	FE z2_250_0 = Mul(Square(z2_200_0, 50), z2_50_0);
	return Mul(Square(z2_250_0, 5), z11);
}

// The Montgomery ladder of RFC 7748 section 5 over all 256 scalar bits.
FE X25519Ladder(const std::uint8_t scalar[32], const FE& u)
{
	FE x1 = u, x2 = {{1, 0, 0, 0, 0}}, z2 = {{0, 0, 0, 0, 0}}, x3 = u, z3 = {{1, 0, 0, 0, 0}};
	u64 swap = 0;
	for(int t = 255; t >= 0; --t) {
		u64 bit = (scalar[t / 8] >> (t % 8)) & 1;
		// One exchange undoes the previous step's swap and makes this one's: after a 1 bit,
		// another 1 swaps nothing and a 0 swaps back.
		swap ^= bit;
		ConditionalSwap(x2, x3, swap);
		ConditionalSwap(z2, z3, swap);
		swap = bit;
		FE a = Add(x2, z2), aa = Square(a);
		FE b = Sub(x2, z2), bb = Square(b);
		FE e = Sub(aa, bb);
		FE c = Add(x3, z3), d = Sub(x3, z3);
		FE da = Mul(d, a), cb = Mul(c, b);
		x3 = Square(Add(da, cb));
		z3 = Mul(x1, Square(Sub(da, cb)));
		x2 = Mul(aa, bb);
		z2 = Mul(e, Add(aa, Mul121665(e)));
	}
	ConditionalSwap(x2, x3, swap);
	ConditionalSwap(z2, z3, swap);
	// When z2 is 0 its power is 0 too, so the result is 0 without a special case, and X25519
	// returns false.
	return Mul(x2, X25519Invert(z2));
}

} // namespace

bool X25519(std::uint8_t out[32], const std::uint8_t privateKey[32], const std::uint8_t peerU[32])
{
	std::uint8_t k[32];
	std::memcpy(k, privateKey, 32);
	// Clearing the low three bits makes the scalar a multiple of 8, which cancels any small-order
	// part of the peer's point. The last byte gets bit 255 clear and bit 254 set: FF becomes 7F,
	// 00 becomes 40. The four-limb ladder starts at bit 254 and needs this.
	k[0] &= 248;
	k[31] &= 127;
	k[31] |= 64;
#ifdef FERROWICK_X25519_FE64
	if(UseMulxAdx())
		x25519_detail::X25519Fe64(out, k, peerU);
	else
		Encode(out, X25519Ladder(k, Decode(peerU)));
#else
	Encode(out, X25519Ladder(k, Decode(peerU)));
#endif
	std::memset(k, 0, sizeof k);
	std::uint8_t any = 0;
	for(int i = 0; i < 32; ++i)
		any |= out[i];
	return any != 0;
}

void X25519PublicKey(std::uint8_t out[32], const std::uint8_t privateKey[32])
{
	// The result can be dropped below: the base point has a prime order above 2^252, and a clamped
	// scalar is 8m with 0 < m < 2^252, so the output is not zero.
	static const std::uint8_t kBase[32] = {9};
	(void)X25519(out, privateKey, kBase);
}
