// The exponentiation pair of montgomery_ifma.h over an abstract vector of eight 64-bit
// lanes. Included twice, each time inside an anonymous namespace: by montgomery_ifma.cpp
// with AVX-512 IFMA instructions, and by montgomery_ifma_emulated.cpp with plain lanes
// (for processors without IFMA and for the constant-time check, whose virtual processor has
// no AVX-512). The includer defines, before including:
//   IFMA_FN           the function attributes of the vector code
//   VEC               the vector type
//   VZero(), VSet1(x), VLoad(p), VStore(p, v), VAnd(a, b), VOr(a, b)
//   VMaddLo(acc, a, b), VMaddHi(acc, a, b)   acc + the low / high 52 bits of a b (52-bit
//                                             lanes), lane by lane
//   VLow(v)           lane 0
//   VAdd(a, b)        lane by lane
//   VNext(hi, lo)     lanes 1 to 7 of lo, then lane 0 of hi (alignr by one lane)
//   VUp(hi, lo)       lane 7 of lo, then lanes 0 to 6 of hi (alignr by seven lanes)
//   VAddLow(v, x)     v with x added to lane 0
// Internal to security/pki.

// 1024-bit moduli in 20 limbs of 52 bits; R = 2^1040. A number fills three vectors of eight
// lanes, the last four lanes zero.
constexpr std::size_t kDigits = 20;
constexpr std::size_t kLanes = 24;
constexpr u64 kMask52 = (u64{1} << 52) - 1;
constexpr unsigned kWindow = 5;
constexpr std::size_t kEntries = std::size_t{1} << kWindow;
constexpr std::size_t kExpBits = 64 * kIfmaLimbs;

struct alignas(64) NUM {
	u64 d[kLanes];
};

// The state of one multiplication: its operands' vectors, the same one lane up (the limb
// below in each lane, zero in lane 0), and the accumulator.
struct LANES {
	VEC a0, a1, a2, m0, m1, m2, au0, au1, au2, mu0, mu1, mu2, r0, r1, r2;
};

// One step of almost Montgomery multiplication (Gueron and Krasnov): r += a b_i, then
// y m with y making the lowest digit divisible by 2^52, then r / 2^52 as a shift by one
// lane. Low halves of the products land in their own lanes, high halves in the next one:
// they are taken from the lifted operands into a second accumulator, which keeps the chain
// from one y to the next short.
IFMA_FN inline void Step(LANES& s, u64 bi, u64 k0, u64 mLow)
{
	const VEC b = VSet1(bi);
	s.r0 = VMaddLo(s.r0, s.a0, b);
	s.r1 = VMaddLo(s.r1, s.a1, b);
	s.r2 = VMaddLo(s.r2, s.a2, b);
	VEC h0 = VMaddHi(VZero(), s.au0, b), h1 = VMaddHi(VZero(), s.au1, b), h2 = VMaddHi(VZero(), s.au2, b);
	const u64 low = VLow(s.r0);
	const u64 y = (low * k0) & kMask52;
	const VEC yv = VSet1(y);
	s.r0 = VMaddLo(s.r0, s.m0, yv);
	s.r1 = VMaddLo(s.r1, s.m1, yv);
	s.r2 = VMaddLo(s.r2, s.m2, yv);
	h0 = VMaddHi(h0, s.mu0, yv);
	h1 = VMaddHi(h1, s.mu1, yv);
	h2 = VMaddHi(h2, s.mu2, yv);
	const u64 carry = (low + ((mLow * y) & kMask52)) >> 52;
	s.r0 = VAdd(s.r0, h0);
	s.r1 = VAdd(s.r1, h1);
	s.r2 = VAdd(s.r2, h2);
	s.r0 = VNext(s.r1, s.r0);
	s.r1 = VNext(s.r2, s.r1);
	s.r2 = VNext(VZero(), s.r2);
	s.r0 = VAddLow(s.r0, carry);
}

IFMA_FN inline void Load(LANES& s, const NUM& a, const NUM& m)
{
	s.a0 = VLoad(a.d);
	s.a1 = VLoad(a.d + 8);
	s.a2 = VLoad(a.d + 16);
	s.m0 = VLoad(m.d);
	s.m1 = VLoad(m.d + 8);
	s.m2 = VLoad(m.d + 16);
	s.au0 = VUp(s.a0, VZero());
	s.au1 = VUp(s.a1, s.a0);
	s.au2 = VUp(s.a2, s.a1);
	s.mu0 = VUp(s.m0, VZero());
	s.mu1 = VUp(s.m1, s.m0);
	s.mu2 = VUp(s.m2, s.m1);
	s.r0 = s.r1 = s.r2 = VZero();
}

// Carries every lane's bits above 52 into the next lane.
IFMA_FN inline void Store(NUM& out, const LANES& s)
{
	VStore(out.d, s.r0);
	VStore(out.d + 8, s.r1);
	VStore(out.d + 16, s.r2);
	u64 carry = 0;
	for(std::size_t j = 0; j < kDigits; ++j) {
		u64 v = out.d[j] + carry;
		out.d[j] = v & kMask52;
		carry = v >> 52;
	}
}

// A modulus with its constant k0 = -m^-1 mod 2^52.
struct MODULUS {
	NUM m;
	u64 k0;
};

// out_k = a_k b_k / R mod m_k for both pairs, below 2 m_k when a_k and b_k are; outputs
// may alias inputs.
IFMA_FN void MulPair(NUM& out1, const NUM& a1, const NUM& b1, const MODULUS& m1, NUM& out2, const NUM& a2,
                     const NUM& b2, const MODULUS& m2)
{
	LANES s1, s2;
	Load(s1, a1, m1.m);
	Load(s2, a2, m2.m);
	for(std::size_t i = 0; i < kDigits; ++i) {
		Step(s1, b1.d[i], m1.k0, m1.m.d[0]);
		Step(s2, b2.d[i], m2.k0, m2.m.d[0]);
	}
	Store(out1, s1);
	Store(out2, s2);
}

// out = table[index], reading every entry.
IFMA_FN void Select(NUM& out, const NUM* table, u64 index)
{
	VEC o0 = VZero(), o1 = o0, o2 = o0;
	for(std::size_t k = 0; k < kEntries; ++k) {
		const VEC mask = VSet1(~NonZeroMask(k ^ index));
		o0 = VOr(o0, VAnd(mask, VLoad(table[k].d)));
		o1 = VOr(o1, VAnd(mask, VLoad(table[k].d + 8)));
		o2 = VOr(o2, VAnd(mask, VLoad(table[k].d + 16)));
	}
	VStore(out.d, o0);
	VStore(out.d + 8, o1);
	VStore(out.d + 16, o2);
}

void Load52(NUM& out, const u64* x)
{
	for(u64& d : out.d)
		d = 0;
	To52(out.d, x);
}

MODULUS ModulusOf(const u64* m)
{
	MODULUS mod;
	Load52(mod.m, m);
	// Newton iteration for m^-1 mod 2^64 (m[0] is its own inverse modulo 8).
	u64 inv = m[0];
	for(int i = 0; i < 5; ++i)
		inv *= 2 - m[0] * inv;
	mod.k0 = (0 - inv) & kMask52;
	return mod;
}

// Wipes a secret table where the optimiser cannot drop the stores.
void Wipe(void* p, std::size_t bytes)
{
	auto* v = static_cast<volatile unsigned char*>(p);
	for(std::size_t i = 0; i < bytes; ++i)
		v[i] = 0;
}

IFMA_FN void ExpPairBody(const IFMA_EXP& first, const IFMA_EXP& second)
{
	const MODULUS m1 = ModulusOf(first.modulus), m2 = ModulusOf(second.modulus);
	NUM rr1, rr2, unit;
	Load52(rr1, first.rr);
	Load52(rr2, second.rr);
	for(u64& d : unit.d)
		d = 0;
	unit.d[0] = 1;
	// Entry k holds base^k R: entry 0 is rr / R, entry 1 base rr / R.
	static_assert(kExpBits % kWindow != 0);
	NUM t1[kEntries], t2[kEntries];
	NUM b1, b2;
	Load52(b1, first.base);
	Load52(b2, second.base);
	MulPair(t1[0], rr1, unit, m1, t2[0], rr2, unit, m2);
	MulPair(t1[1], b1, rr1, m1, t2[1], b2, rr2, m2);
	for(std::size_t k = 2; k < kEntries; ++k)
		MulPair(t1[k], t1[k - 1], t1[1], m1, t2[k], t2[k - 1], t2[1], m2);
	NUM acc1, acc2, e1, e2;
	std::size_t pos = kExpBits - kExpBits % kWindow;
	Select(acc1, t1, WindowAt(first.exponent, kIfmaLimbs, pos, kExpBits % kWindow));
	Select(acc2, t2, WindowAt(second.exponent, kIfmaLimbs, pos, kExpBits % kWindow));
	while(pos > 0) {
		pos -= kWindow;
		for(unsigned s = 0; s < kWindow; ++s)
			MulPair(acc1, acc1, acc1, m1, acc2, acc2, acc2, m2);
		Select(e1, t1, WindowAt(first.exponent, kIfmaLimbs, pos, kWindow));
		Select(e2, t2, WindowAt(second.exponent, kIfmaLimbs, pos, kWindow));
		MulPair(acc1, acc1, e1, m1, acc2, acc2, e2, m2);
	}
	// Out of Montgomery form: acc / R mod m is at most m (equal when the base is a multiple
	// of m); one masked subtraction reduces it fully.
	MulPair(acc1, acc1, unit, m1, acc2, acc2, unit, m2);
	u64 t[kIfmaLimbs + 1];
	t[kIfmaLimbs] = 0;
	From52(t, acc1.d);
	FinalSubtract(first.out, t, first.modulus, kIfmaLimbs);
	From52(t, acc2.d);
	FinalSubtract(second.out, t, second.modulus, kIfmaLimbs);
	Wipe(t1, sizeof t1);
	Wipe(t2, sizeof t2);
	Wipe(&acc1, sizeof acc1);
	Wipe(&acc2, sizeof acc2);
	Wipe(&e1, sizeof e1);
	Wipe(&e2, sizeof e2);
}
