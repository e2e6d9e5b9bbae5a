// The exponentiation pair of montgomery_ifma.h on plain 64-bit lanes: the same code as the
// IFMA path, for processors without it and for the constant-time check.

#include "security/pki/montgomery_adx.h"
#include "security/pki/montgomery_ct.h"
#include "security/pki/montgomery_ifma.h"

namespace mont_detail {

using u64 = std::uint64_t;
// Holds the full 104-bit product of two 52-bit digits, which a u64 cannot.
__extension__ typedef unsigned __int128 u128;

namespace {

#define IFMA_FN

struct alignas(64) VEC {
	u64 l[8];
};

// The multiplications use the low 52 bits of each factor, as vpmadd52 does, so carries above bit
// 51 must be masked off first.
constexpr u64 kLaneMask = (u64{1} << 52) - 1;

VEC VZero()
{
	return VEC{};
}
VEC VSet1(u64 x)
{
	VEC v;
	for(u64& l : v.l)
		l = x;
	return v;
}
VEC VLoad(const u64* p)
{
	VEC v;
	for(int i = 0; i < 8; ++i)
		v.l[i] = p[i];
	return v;
}
void VStore(u64* p, const VEC& v)
{
	for(int i = 0; i < 8; ++i)
		p[i] = v.l[i];
}
VEC VAnd(VEC a, const VEC& b)
{
	for(int i = 0; i < 8; ++i)
		a.l[i] &= b.l[i];
	return a;
}
VEC VOr(VEC a, const VEC& b)
{
	for(int i = 0; i < 8; ++i)
		a.l[i] |= b.l[i];
	return a;
}
// Accumulates in all 64 bits of the lane: the excess above bit 51 stays there until Store carries
// it on. With a = 2^51 and b = 4 the product is 2^53, so this adds 0 and VMaddHi adds 2.
VEC VMaddLo(VEC acc, const VEC& a, const VEC& b)
{
	for(int i = 0; i < 8; ++i)
		acc.l[i] += static_cast<u64>(static_cast<u128>(a.l[i] & kLaneMask) * (b.l[i] & kLaneMask)) & kLaneMask;
	return acc;
}
VEC VMaddHi(VEC acc, const VEC& a, const VEC& b)
{
	for(int i = 0; i < 8; ++i)
		acc.l[i] += static_cast<u64>(static_cast<u128>(a.l[i] & kLaneMask) * (b.l[i] & kLaneMask) >> 52);
	return acc;
}
u64 VLow(const VEC& v)
{
	return v.l[0];
}
// With lo = 0..7 and hi = 8..15 the result is 1..8; Step uses it to divide by 2^52.
VEC VNext(const VEC& hi, const VEC& lo)
{
	VEC v;
	for(int i = 0; i < 7; ++i)
		v.l[i] = lo.l[i + 1];
	v.l[7] = hi.l[0];
	return v;
}
VEC VAdd(VEC a, const VEC& b)
{
	for(int i = 0; i < 8; ++i)
		a.l[i] += b.l[i];
	return a;
}
// With the same lanes the result is 7..14.
VEC VUp(const VEC& hi, const VEC& lo)
{
	VEC v;
	v.l[0] = lo.l[7];
	for(int i = 1; i < 8; ++i)
		v.l[i] = hi.l[i - 1];
	return v;
}
VEC VAddLow(VEC v, u64 x)
{
	v.l[0] += x;
	return v;
}

#include "security/pki/montgomery_ifma_body.h"

} // namespace

void ExpPairIfmaEmulated(const IFMA_EXP& first, const IFMA_EXP& second)
{
	ExpPairBody(first, second);
}

#undef IFMA_FN

} // namespace mont_detail
