#pragma once

// Curve25519 field arithmetic, p = 2^255 - 19, on four 64-bit limbs with MULX, ADCX and
// ADOX (x86-64 processors with BMI2 and ADX; the caller checks UseMulxAdx). A product's
// upper half folds back times 38 (2^256 = 38 mod p). Values are kept below 2^256 but not
// necessarily below p: every operation takes any four limbs, and Fe64Canonical gives the
// unique value below p. No branch and no address depends on a value. Internal to x25519.

#include <cstdint>

#if defined(__x86_64__)
#define FERROWICK_X25519_FE64 1

namespace x25519_detail {

using u64 = std::uint64_t;

// value = v[0] + v[1] 2^64 + v[2] 2^128 + v[3] 2^192.
struct FE64 {
	u64 v[4];
};

// Folds the carry limb c (at 2^256, small) of o0..o3 back in as 38 c; a carry out of that
// leaves o0 below 38 c, so adding 38 once more cannot carry. z holds zero.
#define FE64_FOLD(c, o0, o1, o2, o3, z) \
	"imulq $38, %[" c "], %[" c "]\n\t" \
	"addq %[" c "], %[" o0 "]\n\t"      \
	"adcq %[" z "], %[" o1 "]\n\t"      \
	"adcq %[" z "], %[" o2 "]\n\t"      \
	"adcq %[" z "], %[" o3 "]\n\t"      \
	"sbbq %[" c "], %[" c "]\n\t"       \
	"andq $38, %[" c "]\n\t"            \
	"addq %[" c "], %[" o0 "]\n\t"

// Folds a product's limbs l0..l3 | h0..h3 to four: l + 38 h, the new limbs in h0, h1, h2
// and o3 (h3's register, or a free one when h3 is in memory), then FE64_FOLD. l0..l3 and
// h3 are operands as written (a register or a scratch slot); the others are names.
#define FE64_REDUCE(l0, l1, l2, l3, h0, h1, h2, h3, o3) \
	"movl $38, %%edx\n\t"                               \
	"xorl %k[z], %k[z]\n\t"                             \
	"mulxq %[" h0 "], %[" h0 "], %[hi]\n\t"             \
	"adcxq " l0 ", %[" h0 "]\n\t"                       \
	"mulxq %[" h1 "], %[" h1 "], %[lo]\n\t"             \
	"adcxq " l1 ", %[" h1 "]\n\t"                       \
	"adoxq %[hi], %[" h1 "]\n\t"                        \
	"mulxq %[" h2 "], %[" h2 "], %[hi]\n\t"             \
	"adcxq " l2 ", %[" h2 "]\n\t"                       \
	"adoxq %[lo], %[" h2 "]\n\t"                        \
	"mulxq " h3 ", %[" o3 "], %[lo]\n\t"                \
	"adcxq " l3 ", %[" o3 "]\n\t"                       \
	"adoxq %[hi], %[" o3 "]\n\t"                        \
	"adcxq %[z], %[lo]\n\t"                             \
	"adoxq %[z], %[lo]\n\t" FE64_FOLD("lo", h0, h1, h2, o3, "z")

// One row of the schoolbook product: limbs l0..l3 += a * rdx, the row's high limb into l4.
// CF carries the low halves, OF the high halves; both end in l4.
#define FE64_ROW(l0, l1, l2, l3, l4)       \
	"xorl %k[z], %k[z]\n\t"                \
	"mulxq 0(%[a]), %[lo], %[hi]\n\t"      \
	"adcxq %[lo], %[" l0 "]\n\t"           \
	"adoxq %[hi], %[" l1 "]\n\t"           \
	"mulxq 8(%[a]), %[lo], %[hi]\n\t"      \
	"adcxq %[lo], %[" l1 "]\n\t"           \
	"adoxq %[hi], %[" l2 "]\n\t"           \
	"mulxq 16(%[a]), %[lo], %[hi]\n\t"     \
	"adcxq %[lo], %[" l2 "]\n\t"           \
	"adoxq %[hi], %[" l3 "]\n\t"           \
	"mulxq 24(%[a]), %[lo], %[" l4 "]\n\t" \
	"adcxq %[lo], %[" l3 "]\n\t"           \
	"adoxq %[z], %[" l4 "]\n\t"            \
	"adcxq %[z], %[" l4 "]\n\t"

// r = a b mod p (partly reduced). r may alias a or b.
inline void Fe64Mul(FE64& r, const FE64& a, const FE64& b)
{
	u64 x0, x1, x2, x3, x4, lo, hi, z, t[3]; // t: limbs 0..2 while the rows run
	__asm__ volatile(
	    // Row 0 without the second chain; limb 0 is final and goes to t0.
	    "movq 0(%[b]), %%rdx\n\t"
	    "mulxq 0(%[a]), %[x0], %[x1]\n\t"
	    "mulxq 8(%[a]), %[lo], %[x2]\n\t"
	    "addq %[lo], %[x1]\n\t"
	    "mulxq 16(%[a]), %[lo], %[x3]\n\t"
	    "adcq %[lo], %[x2]\n\t"
	    "mulxq 24(%[a]), %[lo], %[x4]\n\t"
	    "adcq %[lo], %[x3]\n\t"
	    "adcq $0, %[x4]\n\t"
	    "movq %[x0], 0(%[t])\n\t"
	    // Rows 1 to 3; the registers of finished limbs take the new high limbs.
	    "movq 8(%[b]), %%rdx\n\t" FE64_ROW("x1", "x2", "x3", "x4", "x0") "movq %[x1], 8(%[t])\n\t"
	                                                                     "movq 16(%[b]), %%rdx\n\t" FE64_ROW(
	                                                                         "x2", "x3", "x4", "x0",
	                                                                         "x1") "movq %[x2], 16(%[t])\n\t"
	                                                                               "movq 24(%[b]), %%rdx\n\t" FE64_ROW(
	                                                                                   "x3", "x4", "x0", "x1", "x2")
	    // Limbs 0..7: t0 t1 t2 x3 | x4 x0 x1 x2.
	    FE64_REDUCE("0(%[t])", "8(%[t])", "16(%[t])", "%[x3]", "x4", "x0", "x1", "%[x2]", "x2")
	    : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [lo] "=&r"(lo),
	      [hi] "=&r"(hi), [z] "=&r"(z)
	    : [a] "r"(a.v), [b] "r"(b.v), [t] "r"(t)
	    : "rdx", "cc", "memory");
	r = {{x4, x0, x1, x2}};
}

// r = a^2 mod p (partly reduced): the six cross products once, doubled on the CF chain
// while the squares come in on the OF chain. r may alias a.
inline void Fe64Square(FE64& r, const FE64& a)
{
	u64 x1, x2, x3, x4, x5, x6, lo, hi, z, t[2]; // t: limbs 0 and 7
	__asm__ volatile(
	    // a0 a1, a0 a2, a0 a3 into limbs 1..4.
	    "movq 0(%[a]), %%rdx\n\t"
	    "mulxq 8(%[a]), %[x1], %[x2]\n\t"
	    "mulxq 16(%[a]), %[lo], %[x3]\n\t"
	    "addq %[lo], %[x2]\n\t"
	    "mulxq 24(%[a]), %[lo], %[x4]\n\t"
	    "adcq %[lo], %[x3]\n\t"
	    "adcq $0, %[x4]\n\t"
	    // a1 a2, a1 a3 into limbs 3..5.
	    "movq 8(%[a]), %%rdx\n\t"
	    "xorl %k[z], %k[z]\n\t"
	    "mulxq 16(%[a]), %[lo], %[hi]\n\t"
	    "adcxq %[lo], %[x3]\n\t"
	    "adoxq %[hi], %[x4]\n\t"
	    "mulxq 24(%[a]), %[lo], %[x5]\n\t"
	    "adcxq %[lo], %[x4]\n\t"
	    "adoxq %[z], %[x5]\n\t"
	    "adcxq %[z], %[x5]\n\t"
	    // a2 a3 into limbs 5..6.
	    "movq 16(%[a]), %%rdx\n\t"
	    "mulxq 24(%[a]), %[lo], %[x6]\n\t"
	    "addq %[lo], %[x5]\n\t"
	    "adcq %[z], %[x6]\n\t"
	    // Twice the cross products plus the squares a_i^2 at limbs 2i, 2i + 1.
	    "movq 0(%[a]), %%rdx\n\t"
	    "xorl %k[z], %k[z]\n\t"
	    "mulxq %%rdx, %[lo], %[hi]\n\t"
	    "movq %[lo], 0(%[t])\n\t"
	    "adcxq %[x1], %[x1]\n\t"
	    "adoxq %[hi], %[x1]\n\t"
	    "movq 8(%[a]), %%rdx\n\t"
	    "mulxq %%rdx, %[lo], %[hi]\n\t"
	    "adcxq %[x2], %[x2]\n\t"
	    "adoxq %[lo], %[x2]\n\t"
	    "adcxq %[x3], %[x3]\n\t"
	    "adoxq %[hi], %[x3]\n\t"
	    "movq 16(%[a]), %%rdx\n\t"
	    "mulxq %%rdx, %[lo], %[hi]\n\t"
	    "adcxq %[x4], %[x4]\n\t"
	    "adoxq %[lo], %[x4]\n\t"
	    "adcxq %[x5], %[x5]\n\t"
	    "adoxq %[hi], %[x5]\n\t"
	    "movq 24(%[a]), %%rdx\n\t"
	    "mulxq %%rdx, %[lo], %[hi]\n\t"
	    "adcxq %[x6], %[x6]\n\t"
	    "adoxq %[lo], %[x6]\n\t"
	    "adcxq %[z], %[hi]\n\t"
	    "adoxq %[z], %[hi]\n\t"
	    "movq %[hi], 8(%[t])\n\t"
	    // Limbs 0..7: t0 x1 x2 x3 | x4 x5 x6 t1.
	    FE64_REDUCE("0(%[t])", "%[x1]", "%[x2]", "%[x3]", "x4", "x5", "x6", "8(%[t])", "x1")
	    : [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [x5] "=&r"(x5), [x6] "=&r"(x6),
	      [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
	    : [a] "r"(a.v), [t] "r"(t)
	    : "rdx", "cc", "memory");
	r = {{x4, x5, x6, x1}};
}

// r = 121666 a mod p (partly reduced): (A + 2) / 4 for A = 486662, the ladder's constant
// in the form z2 = E (BB + 121666 E). r may alias a.
inline void Fe64Mul121666(FE64& r, const FE64& a)
{
	u64 x0, x1, x2, x3, lo, hi, z;
	__asm__ volatile(
	    "movl $121666, %%edx\n\t"
	    "xorl %k[z], %k[z]\n\t"
	    "mulxq 0(%[a]), %[x0], %[lo]\n\t"
	    "mulxq 8(%[a]), %[x1], %[hi]\n\t"
	    "addq %[lo], %[x1]\n\t"
	    "mulxq 16(%[a]), %[x2], %[lo]\n\t"
	    "adcq %[hi], %[x2]\n\t"
	    "mulxq 24(%[a]), %[x3], %[hi]\n\t"
	    "adcq %[lo], %[x3]\n\t"
	    "adcq %[z], %[hi]\n\t" FE64_FOLD("hi", "x0", "x1", "x2", "x3", "z")
	    : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
	    : [a] "r"(a.v)
	    : "rdx", "cc", "memory");
	r = {{x0, x1, x2, x3}};
}

// r = a + b mod p (partly reduced): a carry out of 2^256 comes back as 38, twice at most.
inline void Fe64Add(FE64& r, const FE64& a, const FE64& b)
{
	u64 x0, x1, x2, x3, c;
	__asm__ volatile("movq 0(%[a]), %[x0]\n\t"
	                 "addq 0(%[b]), %[x0]\n\t"
	                 "movq 8(%[a]), %[x1]\n\t"
	                 "adcq 8(%[b]), %[x1]\n\t"
	                 "movq 16(%[a]), %[x2]\n\t"
	                 "adcq 16(%[b]), %[x2]\n\t"
	                 "movq 24(%[a]), %[x3]\n\t"
	                 "adcq 24(%[b]), %[x3]\n\t"
	                 "sbbq %[c], %[c]\n\t"
	                 "andq $38, %[c]\n\t"
	                 "addq %[c], %[x0]\n\t"
	                 "adcq $0, %[x1]\n\t"
	                 "adcq $0, %[x2]\n\t"
	                 "adcq $0, %[x3]\n\t"
	                 "sbbq %[c], %[c]\n\t"
	                 "andq $38, %[c]\n\t"
	                 "addq %[c], %[x0]\n\t"
	                 "movq %[x0], 0(%[r])\n\t"
	                 "movq %[x1], 8(%[r])\n\t"
	                 "movq %[x2], 16(%[r])\n\t"
	                 "movq %[x3], 24(%[r])\n\t"
	                 : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [c] "=&r"(c)
	                 : [r] "r"(r.v), [a] "r"(a.v), [b] "r"(b.v)
	                 : "cc", "memory");
}

// r = a - b mod p (partly reduced): a borrow from 2^256 is paid back as 38, twice at most.
inline void Fe64Sub(FE64& r, const FE64& a, const FE64& b)
{
	u64 x0, x1, x2, x3, c;
	__asm__ volatile("movq 0(%[a]), %[x0]\n\t"
	                 "subq 0(%[b]), %[x0]\n\t"
	                 "movq 8(%[a]), %[x1]\n\t"
	                 "sbbq 8(%[b]), %[x1]\n\t"
	                 "movq 16(%[a]), %[x2]\n\t"
	                 "sbbq 16(%[b]), %[x2]\n\t"
	                 "movq 24(%[a]), %[x3]\n\t"
	                 "sbbq 24(%[b]), %[x3]\n\t"
	                 "sbbq %[c], %[c]\n\t"
	                 "andq $38, %[c]\n\t"
	                 "subq %[c], %[x0]\n\t"
	                 "sbbq $0, %[x1]\n\t"
	                 "sbbq $0, %[x2]\n\t"
	                 "sbbq $0, %[x3]\n\t"
	                 "sbbq %[c], %[c]\n\t"
	                 "andq $38, %[c]\n\t"
	                 "subq %[c], %[x0]\n\t"
	                 "movq %[x0], 0(%[r])\n\t"
	                 "movq %[x1], 8(%[r])\n\t"
	                 "movq %[x2], 16(%[r])\n\t"
	                 "movq %[x3], 24(%[r])\n\t"
	                 : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [c] "=&r"(c)
	                 : [r] "r"(r.v), [a] "r"(a.v), [b] "r"(b.v)
	                 : "cc", "memory");
}

#undef FE64_ROW
#undef FE64_REDUCE
#undef FE64_FOLD

// r = the value of a below p: bit 255 folds back as 19, then p is taken off when the
// value is at least p (found from the carry into bit 255 of a + 19), selected by a mask.
void Fe64Canonical(FE64& r, const FE64& a);

// out = the u-coordinate of scalar * u, 32 bytes little-endian (RFC 7748 section 5). The
// caller clamps the scalar (bit 255 clear: the ladder starts at bit 254); bit 255 of u is
// ignored, values of u from p to 2^255 - 1 are taken mod p.
void X25519Fe64(std::uint8_t out[32], const std::uint8_t scalar[32], const std::uint8_t u[32]);

} // namespace x25519_detail

#endif
