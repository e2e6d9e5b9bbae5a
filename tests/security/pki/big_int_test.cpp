// BIG_INT and the modular functions, checked against GMP on random operands.

#include "security/pki/big_int.h"
#include "security/crypto/random_state.h"
#include "security/pki/big_int_mul.h"

#include <gmp.h>

#include <random>

#include <gtest/gtest.h>

#include "tests/security/crypto/path_fixture.h"

namespace {

// An mpz_t that frees itself.
struct MPZ {
	mpz_t v;
	MPZ() { mpz_init(v); }
	explicit MPZ(const BIG_INT& b)
	{
		mpz_init(v);
		std::size_t n = b.SignificantLimbs();
		mpz_import(v, n, -1, sizeof(std::uint64_t), 0, 0, b.limbs.data());
		if(b.negative)
			mpz_neg(v, v);
	}
	~MPZ() { mpz_clear(v); }
	MPZ(const MPZ&) = delete;
	MPZ& operator=(const MPZ&) = delete;
	std::string Hex() const
	{
		char* s = mpz_get_str(nullptr, 16, v);
		std::string out(s);
		free(s);
		return out;
	}
};

// Signed hexadecimal text of a BIG_INT, in GMP's form ("-1f", "0").
std::string HexOf(const BIG_INT& b)
{
	MPZ m(b);
	if(b.IsZero())
		return "0";
	return m.Hex();
}

std::string HexOf(const mpz_t v)
{
	char* s = mpz_get_str(nullptr, 16, v);
	std::string out(s);
	free(s);
	return out;
}

// Random operands of `limbs` limbs, often with long runs of all-ones or zero limbs (the
// carries and borrows that random data rarely reaches).
BIG_INT RandomOperand(std::mt19937_64& rng, std::size_t limbs)
{
	BIG_INT b;
	b.limbs.resize(limbs);
	int style = static_cast<int>(rng() % 4);
	for(auto& l : b.limbs) {
		switch(style) {
		case 0: l = rng(); break;
		case 1: l = rng() % 3 == 0 ? ~std::uint64_t{0} : rng(); break;
		case 2: l = rng() % 3 == 0 ? 0 : rng(); break;
		default: l = rng() % 2 ? ~std::uint64_t{0} : 0; break;
		}
	}
	if(limbs && rng() % 4 == 0)
		b.limbs.back() = 0; // a non-significant top limb
	return b;
}

std::uint64_t Ones()
{
	return ~std::uint64_t{0};
}

} // namespace

// Each of these runs on the fast path (MULX/ADX where present) and on the portable one.
class BigIntPaths : public BothPaths {};
INSTANTIATE_BOTH_PATHS(BigIntPaths);

TEST(BigInt, BytesRoundTripAndLeadingZeros)
{
	BIG_INT a;
	std::string fifteen(15, '\0');
	a.FromBytes(fifteen + '\x01');
	EXPECT_EQ(a.limbs.size(), 2u);
	EXPECT_TRUE(a.Equals(BIG_INT(1)));
	EXPECT_EQ(a.ToBytes(), std::string("\x01", 1));
	a.FromBytes(std::string(8, '\0') + '\x01');
	EXPECT_EQ(a.limbs.size(), 1u);
	a.FromBytes(std::string("\x01\x00", 2));
	EXPECT_EQ(a.ToBytes(), std::string("\x01\x00", 2));
	a.FromBytes("");
	EXPECT_TRUE(a.limbs.empty());
	EXPECT_EQ(a.ToBytes(), "");
	EXPECT_EQ(BIG_INT(0x1234).ToBytesPadded(4), std::string("\0\0\x12\x34", 4));
	EXPECT_EQ(BIG_INT(0x1234).ToBytesPadded(1), "");
}

TEST(BigInt, LimbLayoutOfAddSubMulShifts)
{
	BIG_INT a(Ones());
	a.Add(BIG_INT(1));
	EXPECT_EQ(a.limbs, (std::vector<std::uint64_t>{0, 1}));

	BIG_INT three;
	three.limbs = {1, 2, 3};
	three.Add(BIG_INT(0));
	EXPECT_EQ(three.limbs.size(), 4u);

	BIG_INT five(5), seven(7);
	BIG_INT d = Sub(five, seven);
	EXPECT_TRUE(d.negative);
	EXPECT_TRUE(d.Equals(BIG_INT(2)));
	EXPECT_FALSE(Sub(seven, five).negative);
	EXPECT_TRUE(Sub(seven, seven).IsZero());

	BIG_INT minus3(3);
	minus3.negative = true;
	BIG_INT r = Add(BIG_INT(10), minus3);
	EXPECT_TRUE(r.Equals(BIG_INT(7)));
	EXPECT_FALSE(r.negative);
	r = Add(minus3, BIG_INT(10));
	EXPECT_TRUE(r.Equals(BIG_INT(7)));
	EXPECT_FALSE(r.negative);

	EXPECT_EQ(Mul(BIG_INT(2), three).limbs.size(), 6u); // 2 * max significant length
	EXPECT_EQ(Mul(BIG_INT(Ones()), BIG_INT(Ones())).limbs, (std::vector<std::uint64_t>{1, Ones() - 1}));

	std::uint64_t out = 7;
	BIG_INT top(std::uint64_t{1} << 63);
	top.ShiftLeft(1, &out);
	EXPECT_TRUE(top.IsZero());
	EXPECT_EQ(out, 1u);
	BIG_INT one(1);
	one.ShiftRight(1, &out);
	EXPECT_TRUE(one.IsZero());
	EXPECT_EQ(out, std::uint64_t{1} << 63);

	BIG_INT x(5);
	x.ClearBit(200);
	EXPECT_EQ(x.limbs.size(), 1u);
	EXPECT_TRUE(x.Equals(BIG_INT(5)));

	BIG_INT wide;
	wide.limbs = {Ones(), Ones(), Ones()};
	wide.And(BIG_INT((std::uint64_t{1} << 51) - 1));
	EXPECT_EQ(wide.limbs, (std::vector<std::uint64_t>{(std::uint64_t{1} << 51) - 1, 0, 0}));
}

TEST(BigInt, DivisionEdgeCases)
{
	BIG_INT a;
	a.limbs = {5, 0, 1}; // 2^128 + 5
	BIG_INT d;
	d.limbs = {0, 1}; // 2^64
	BIG_INT rem;
	a.DivMod(d, &rem);
	EXPECT_EQ(HexOf(a), "10000000000000000");
	EXPECT_TRUE(rem.Equals(BIG_INT(5)));

	BIG_INT z;
	z.limbs = {9, 9};
	z.DivMod(BIG_INT(0), &rem);
	EXPECT_TRUE(z.invalid);
	EXPECT_EQ(z.limbs, (std::vector<std::uint64_t>{Ones(), Ones()}));
	EXPECT_TRUE(rem.IsZero());

	BIG_INT m7(7);
	m7.negative = true;
	m7.DivMod(BIG_INT(2), &rem);
	EXPECT_TRUE(m7.negative);
	EXPECT_TRUE(m7.Equals(BIG_INT(3)));
	EXPECT_TRUE(rem.negative);
	EXPECT_TRUE(rem.Equals(BIG_INT(1)));
}

// Crafted Algorithm D cases: the quotient digit 2^64 - 1 taken from equal top limbs
// ("top limbs equal") and the rare add-back step ("add back 2" and "add back 3" reach it).
TEST(BigInt, DivisionAgainstGmpCraftedDigits)
{
	struct CASE {
		const char* name;
		std::vector<std::uint64_t> u, v;
	} cases[] = {
	    {"top limbs equal", {0, 0, 0x8000000000000000}, {Ones(), 0x8000000000000000}},
	    {"top limbs equal 2", {0, Ones() - 1, 0x8000000000000000}, {1, 0x8000000000000000}},
	    {"qhat max", {Ones(), Ones(), Ones() - 1}, {Ones(), Ones()}},
	    {"add back", {0, 0x8000000000000000 - 1 + 0x8000000000000000, 0x7fffffffffffffff}, {1, 0, 0x8000000000000000}},
	    {"add back 2", {0, 0, 0x8000000000000000, 0x7fffffffffffffff}, {1, 0, 0x8000000000000000}},
	    {"add back 3", {3, 0, 0x8000000000000000}, {1, 0, 0x2000000000000000}},
	    {"rhat overflow", {0, 0, 0xfffffffffffffffe, 0x7fffffffffffffff}, {Ones(), 0x8000000000000000}},
	    {"unnormalised", {0x1234, 0, 0, 0x1}, {0x9876, 0x3}},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BIG_INT u, v, rem;
		u.limbs = c.u;
		v.limbs = c.v;
		MPZ mu(u), mv(v), q, r;
		mpz_tdiv_qr(q.v, r.v, mu.v, mv.v);
		u.DivMod(v, &rem);
		EXPECT_EQ(HexOf(u), HexOf(q.v));
		EXPECT_EQ(HexOf(rem), HexOf(r.v));
	}
}

// Every basic operation on random operands of 0 to 80 limbs against GMP.
TEST(BigInt, ArithmeticAgainstGmp)
{
	std::mt19937_64 rng(1234);
	for(int round = 0; round < 1500; ++round) {
		BIG_INT a = RandomOperand(rng, rng() % 81), b = RandomOperand(rng, rng() % 81);
		if(round % 7 == 0)
			b = RandomOperand(rng, rng() % 3); // one- and two-limb divisors
		a.negative = rng() % 5 == 0;
		b.negative = rng() % 5 == 0;
		SCOPED_TRACE(HexOf(a) + " , " + HexOf(b));
		MPZ ma(a), mb(b), expect;

		mpz_add(expect.v, ma.v, mb.v);
		EXPECT_EQ(HexOf(Add(a, b)), HexOf(expect.v)) << "add";

		// Sub works on magnitudes: |a| - |b|.
		MPZ absA, absB;
		mpz_abs(absA.v, ma.v);
		mpz_abs(absB.v, mb.v);
		mpz_sub(expect.v, absA.v, absB.v);
		BIG_INT diff = Sub(a, b);
		EXPECT_EQ(HexOf(diff), HexOf(expect.v)) << "sub";

		mpz_mul(expect.v, ma.v, mb.v);
		EXPECT_EQ(HexOf(Mul(a, b)), HexOf(expect.v)) << "mul";

		if(!b.IsZero()) {
			MPZ q, r;
			mpz_tdiv_qr(q.v, r.v, ma.v, mb.v);
			BIG_INT quotient = a, rem;
			quotient.DivMod(b, &rem);
			EXPECT_EQ(HexOf(quotient), HexOf(q.v)) << "quotient";
			EXPECT_EQ(HexOf(rem), HexOf(r.v)) << "remainder";
		}

		std::uint32_t shift = static_cast<std::uint32_t>(rng() % 200);
		BIG_INT right = a;
		right.negative = false;
		right.ShiftRight(shift);
		mpz_tdiv_q_2exp(expect.v, absA.v, shift);
		EXPECT_EQ(HexOf(right), HexOf(expect.v)) << "shift right";
		// A left shift within an extra limbs' room loses nothing.
		BIG_INT left = a;
		left.negative = false;
		left.limbs.resize(left.limbs.size() + 4, 0);
		left.ShiftLeft(shift);
		mpz_mul_2exp(expect.v, absA.v, shift);
		EXPECT_EQ(HexOf(left), HexOf(expect.v)) << "shift left";

		BIG_INT both = a, either = a;
		both.negative = either.negative = false;
		both.And(b);
		either.Or(b);
		mpz_and(expect.v, absA.v, absB.v);
		EXPECT_EQ(HexOf(both), HexOf(expect.v)) << "and";
		mpz_ior(expect.v, absA.v, absB.v);
		EXPECT_EQ(HexOf(either), HexOf(expect.v)) << "or";
	}
}

TEST_P(BigIntPaths, ModularFunctionsAgainstGmp)
{
	std::mt19937_64 rng(99);
	for(int round = 0; round < 150; ++round) {
		BIG_INT base = RandomOperand(rng, rng() % 40), exponent = RandomOperand(rng, rng() % 9);
		// 16 and 32 limbs (RSA-2048 halves and moduli) have their own unrolled paths.
		std::size_t modulusLimbs = round % 3 == 0 ? (round % 4 < 2 ? 16 : 32) : 1 + rng() % 32;
		BIG_INT modulus = RandomOperand(rng, modulusLimbs);
		if(modulus.IsZero())
			modulus.Set(3);
		if(round % 2)
			modulus.Limb(0) |= 1; // Montgomery path; even moduli use long division
		SCOPED_TRACE(HexOf(base) + " ^ " + HexOf(exponent) + " mod " + HexOf(modulus));
		MPZ mb(base), me(exponent), mm(modulus), expect;
		mpz_powm(expect.v, mb.v, me.v, mm.v);
		EXPECT_EQ(HexOf(BIG_INT::ModExp(base, exponent, modulus)), HexOf(expect.v)) << "modexp";

		mpz_gcd(expect.v, mb.v, mm.v);
		EXPECT_EQ(HexOf(BIG_INT::Gcd(base, modulus)), HexOf(expect.v)) << "gcd";

		BIG_INT inverse = BIG_INT::ModInverse(modulus, base);
		if(mpz_invert(expect.v, mb.v, mm.v) && mpz_cmp_ui(mm.v, 1) != 0)
			EXPECT_EQ(HexOf(inverse), HexOf(expect.v)) << "inverse";
		else
			EXPECT_TRUE(inverse.IsZero()) << "no inverse";
	}
}

// ModExp switches window width at these exponent sizes; each width is checked on both
// sides of its boundary, for an odd (last window ends at bit 0) and an even exponent
// ending in a run of zeros.
TEST_P(BigIntPaths, ModExpWindowBoundaries)
{
	std::mt19937_64 rng(7);
	BIG_INT modulus = RandomOperand(rng, 17);
	modulus.limbs.back() |= 1;
	for(bool odd : {true, false}) {
		modulus.Limb(0) = odd ? (modulus.limbs[0] | 1) : (modulus.limbs[0] & ~std::uint64_t{1});
		for(std::uint32_t bits :
		    {2u, 15u, 16u, 63u, 64u, 239u, 240u, 767u, 768u, 1023u, 1024u, 2047u, 2048u, 4095u, 4096u, 4097u}) {
			for(int shape = 0; shape < 3; ++shape) {
				BIG_INT exponent;
				if(shape == 0) { // all ones: every window full
					exponent.limbs.assign((bits + 63) / 64, Ones());
					exponent.ShiftRight(static_cast<std::uint32_t>(exponent.limbs.size() * 64 - bits));
				}
				else {
					exponent = RandomOperand(rng, (bits + 63) / 64);
					exponent.limbs.resize((bits + 63) / 64);
					exponent.ShiftRight(static_cast<std::uint32_t>(exponent.limbs.size() * 64 - bits));
					exponent.SetBit(bits - 1);
					if(shape == 1)
						exponent.Limb(0) |= 1;
					else
						exponent.Limb(0) &= ~std::uint64_t{0x3F};
				}
				BIG_INT base = RandomOperand(rng, 17);
				SCOPED_TRACE(::testing::Message() << "bits " << bits << " shape " << shape << " odd " << odd);
				MPZ mb(base), me(exponent), mm(modulus), expect;
				mpz_powm(expect.v, mb.v, me.v, mm.v);
				EXPECT_EQ(HexOf(BIG_INT::ModExp(base, exponent, modulus)), HexOf(expect.v));
			}
		}
	}
}

TEST_P(BigIntPaths, ModularKnownValues)
{
	EXPECT_TRUE(BIG_INT::ModExp(BIG_INT(4), BIG_INT(13), BIG_INT(497)).Equals(BIG_INT(445)));
	EXPECT_TRUE(BIG_INT::ModExp(BIG_INT(2), BIG_INT(10), BIG_INT(1000)).Equals(BIG_INT(24)));
	EXPECT_TRUE(BIG_INT::ModExp(BIG_INT(12345), BIG_INT(0), BIG_INT(7)).Equals(BIG_INT(1)));
	EXPECT_TRUE(BIG_INT::ModExp(BIG_INT(12345), BIG_INT(1), BIG_INT(7)).Equals(BIG_INT(12345 % 7)));
	BIG_INT zeroMod = BIG_INT::ModExp(BIG_INT(5), BIG_INT(3), BIG_INT(0));
	EXPECT_TRUE(zeroMod.IsZero());
	EXPECT_TRUE(zeroMod.invalid);

	BIG_INT twoTo64;
	twoTo64.limbs = {0, 1};
	BIG_INT threeTwo32(std::uint64_t{3} << 32);
	EXPECT_TRUE(BIG_INT::Gcd(BIG_INT(12), BIG_INT(18)).Equals(BIG_INT(6)));
	EXPECT_TRUE(BIG_INT::Gcd(twoTo64, threeTwo32).Equals(BIG_INT(std::uint64_t{1} << 32)));
	EXPECT_TRUE(BIG_INT::Gcd(BIG_INT(0), BIG_INT(12)).Equals(BIG_INT(12)));

	EXPECT_TRUE(BIG_INT::ModInverse(BIG_INT(7), BIG_INT(3)).Equals(BIG_INT(5)));
	EXPECT_TRUE(BIG_INT::ModInverse(BIG_INT(7), BIG_INT(1)).Equals(BIG_INT(1)));
	EXPECT_TRUE(BIG_INT::ModInverse(BIG_INT(12), BIG_INT(8)).IsZero());
	EXPECT_TRUE(BIG_INT::ModInverse(BIG_INT(1), BIG_INT(5)).IsZero());
}

TEST(BigInt, RandomSizes)
{
	EXPECT_TRUE(BIG_INT::Random(RandomState, 0).limbs.empty());
	BIG_INT r = BIG_INT::Random(RandomState, 368);
	EXPECT_EQ(r.limbs.size(), 6u);
	EXPECT_LE(r.BitLength(), 368u);
	EXPECT_EQ(BIG_INT::Random(RandomState, 64).limbs.size(), 1u);
	// 200 draws of 3 bits cover all eight values and never exceed them.
	bool seen[8] = {};
	for(int i = 0; i < 200; ++i) {
		BIG_INT v = BIG_INT::Random(RandomState, 3);
		ASSERT_LT(v.limbs[0], 8u);
		seen[v.limbs[0]] = true;
	}
	for(bool s : seen)
		EXPECT_TRUE(s);
}

TEST(BigInt, ProbablePrimeAgainstGmp)
{
	// Small numbers exactly, including 1, 2, 3 and the squares of table primes.
	for(std::uint64_t n :
	    {0ull, 1ull, 2ull, 3ull, 4ull, 5ull, 9ull, 561ull, 997ull, 1009ull, 994009ull, 994013ull, 1000003ull}) {
		MPZ m;
		mpz_set_ui(m.v, n);
		EXPECT_EQ(BIG_INT(n).IsProbablePrime(RandomState, 0), mpz_probab_prime_p(m.v, 30) != 0) << n;
	}
	// Carmichael numbers and strong pseudoprimes to small bases, past the trial bound.
	for(std::uint64_t n :
	    {1024651ull, 3215031751ull, 2152302898747ull, 3474749660383ull, 341550071728321ull, 3825123056546413051ull}) {
		EXPECT_FALSE(BIG_INT(n).IsProbablePrime(RandomState, 20)) << n;
	}
	std::mt19937_64 rng(5);
	for(int round = 0; round < 300; ++round) {
		BIG_INT n = RandomOperand(rng, 1 + rng() % 8);
		n.Limb(0) |= 1;
		MPZ m(n);
		bool expect = mpz_probab_prime_p(m.v, 30) != 0;
		EXPECT_EQ(n.IsProbablePrime(RandomState, 20), expect) << HexOf(n);
	}
	// A product of two 256-bit primes is composite; a prime from RandomPrime agrees with GMP.
	BIG_INT p = RandomPrime(RandomState, 256, MillerRabinRounds(256), 1, 1);
	BIG_INT q = RandomPrime(RandomState, 256, MillerRabinRounds(256), 1, 0);
	EXPECT_EQ(p.BitLength(), 256u);
	EXPECT_TRUE(p.TestBit(254));
	EXPECT_EQ(q.BitLength(), 256u);
	EXPECT_TRUE(p.IsOdd());
	MPZ mp(p), mq(q);
	EXPECT_NE(mpz_probab_prime_p(mp.v, 30), 0);
	EXPECT_NE(mpz_probab_prime_p(mq.v, 30), 0);
	EXPECT_FALSE(Mul(p, q).IsProbablePrime(RandomState, 5));
}

// Limbs of the low half all ones, of the high half zero but for a one at the top: the
// high half is the smaller one.
std::vector<std::uint64_t> LowHeavy(std::size_t n)
{
	std::vector<std::uint64_t> limbs(n, 0);
	std::fill(limbs.begin(), limbs.begin() + static_cast<std::ptrdiff_t>(n / 2), Ones());
	limbs.back() = 1;
	return limbs;
}

// Products split by Karatsuba: sizes on both sides of the threshold, twice and four times
// it and of odd halves, unequal lengths, all-ones operands whose middle term carries through
// every limb, and halves ordered so that the middle product (a1 - a0)(b1 - b0) is negative
// (one high half smaller) and positive with both differences negative.
TEST_P(BigIntPaths, ProductsAcrossKaratsubaSplitsAgainstGmp)
{
	std::mt19937_64 rng(21);
	constexpr std::size_t kT = big_int_detail::kKaratsubaLimbs;
	const std::size_t sizes[] = {kT - 1, kT, kT + 1, 2 * kT - 1, 2 * kT + 1, 4 * kT, 4 * kT + 3, 39,  40,  41, 63,
	                             64,     65, 79,     80,         81,         127,    128,        129, 161, 300};
	for(std::size_t n : sizes) {
		for(std::size_t m : {n, n / 2 + 1, n + 37}) {
			for(int shape = 0; shape < 5; ++shape) {
				BIG_INT a = RandomOperand(rng, n), b = RandomOperand(rng, m);
				if(shape == 1) {
					a.limbs.assign(n, Ones());
					b.limbs.assign(m, Ones());
				}
				if(shape == 2) { // a zero limb in the middle of ones
					a.limbs.assign(n, Ones());
					a.limbs[n / 2] = 0;
				}
				if(shape == 3) { // a1 < a0, b1 > b0
					a.limbs = LowHeavy(n);
					b.limbs.assign(m, Ones());
					std::fill(b.limbs.begin(), b.limbs.begin() + static_cast<std::ptrdiff_t>(m / 2), 0);
				}
				if(shape == 4) { // a1 < a0, b1 < b0
					a.limbs = LowHeavy(n);
					b.limbs = LowHeavy(m);
				}
				SCOPED_TRACE(::testing::Message() << n << " x " << m << " limbs, shape " << shape);
				MPZ ma(a), mb(b), expect;
				mpz_mul(expect.v, ma.v, mb.v);
				EXPECT_EQ(HexOf(Mul(a, b)), HexOf(expect.v));
				mpz_mul(expect.v, ma.v, ma.v);
				EXPECT_EQ(HexOf(Mul(a, a)), HexOf(expect.v)) << "square";
			}
		}
	}
}
