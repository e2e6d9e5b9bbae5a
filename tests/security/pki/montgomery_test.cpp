// MONTGOMERY on both paths (MULX/ADX and portable) against GMP: products at the carry
// chains' extremes, the secret-modulus constructor, reduction and the fixed-window
// exponentiation at its window boundaries.

#include "security/pki/montgomery.h"
#include "security/pki/montgomery_ifma.h"

#include <gmp.h>

#include <random>

#include <gtest/gtest.h>

#include "tests/security/crypto/path_fixture.h"

namespace {

using u64 = std::uint64_t;
using LIMBS = std::vector<u64>;

std::string Hex(const u64* limbs, std::size_t n)
{
	mpz_t v;
	mpz_init(v);
	mpz_import(v, n, -1, sizeof(u64), 0, 0, limbs);
	char* s = mpz_get_str(nullptr, 16, v);
	std::string out(s);
	free(s);
	mpz_clear(v);
	return out;
}

std::string Hex(const LIMBS& x)
{
	return Hex(x.data(), x.size());
}

// (a op b) mod m by GMP, as hexadecimal; op is '*', '-' or '^'.
std::string Gmp(const LIMBS& a, char op, const LIMBS& b, const LIMBS& m)
{
	mpz_t x, y, z, r;
	mpz_inits(x, y, z, r, nullptr);
	mpz_import(x, a.size(), -1, sizeof(u64), 0, 0, a.data());
	mpz_import(y, b.size(), -1, sizeof(u64), 0, 0, b.data());
	mpz_import(z, m.size(), -1, sizeof(u64), 0, 0, m.data());
	if(op == '^') {
		mpz_powm(r, x, y, z);
	}
	else {
		if(op == '*')
			mpz_mul(r, x, y);
		else
			mpz_sub(r, x, y);
		mpz_mod(r, r, z);
	}
	char* s = mpz_get_str(nullptr, 16, r);
	std::string out(s);
	free(s);
	mpz_clears(x, y, z, r, nullptr);
	return out;
}

constexpr u64 kOnes = ~u64{0};

// Limbs in one of the shapes that reach the carry chains' ends: random, all ones, ones
// and zeros mixed, the top limb small.
LIMBS Shaped(std::mt19937_64& rng, std::size_t n, int shape)
{
	LIMBS x(n);
	for(auto& l : x) {
		switch(shape) {
		case 0: l = rng(); break;
		case 1: l = kOnes; break;
		case 2: l = rng() % 2 ? kOnes : 0; break;
		default: l = rng() % 3 ? kOnes : rng(); break;
		}
	}
	return x;
}

// a below m: the top limb cleared and the next ones kept.
LIMBS Below(LIMBS a, const LIMBS& m)
{
	a.back() = m.back() ? m.back() - 1 : 0;
	return a;
}

class Montgomery : public BothPaths {};
INSTANTIATE_BOTH_PATHS(Montgomery);

// Products and squares of every size the row kernels split differently (8-, 4- and
// single-limb steps) and of RSA's sizes, with all-ones moduli and operands.
TEST_P(Montgomery, ProductsAgainstGmp)
{
	std::mt19937_64 rng(5);
	for(std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 15u, 16u, 17u, 24u, 31u, 32u, 33u, 48u, 64u}) {
		for(int shape = 0; shape < 4; ++shape) {
			LIMBS m = Shaped(rng, n, shape);
			m[0] |= 1;
			if(shape == 3)
				m.back() = 1 + rng() % 5; // a short top limb: R far above m
			BIG_INT modulus;
			modulus.limbs = m;
			MONTGOMERY mont(modulus);
			ASSERT_TRUE(mont.Usable());
			for(int shapeA = 0; shapeA < 4; ++shapeA) {
				LIMBS a = Below(Shaped(rng, n, shapeA), m), b = Below(Shaped(rng, n, (shapeA + shape) % 4), m);
				if(shapeA == 1) { // m - 1 times itself
					a = m;
					a[0] -= 1;
					b = a;
				}
				SCOPED_TRACE(::testing::Message() << "n " << n << " shape " << shape << "/" << shapeA);
				BIG_INT ba, bb;
				ba.limbs = a;
				bb.limbs = b;
				MONTGOMERY::ELEM x = mont.To(ba), y = mont.To(bb), out;
				mont.Mul(out, x, y);
				EXPECT_EQ(Hex(mont.Plain(out)), Gmp(a, '*', b, m)) << "product";
				mont.Mul(out, x, x);
				EXPECT_EQ(Hex(mont.Plain(out)), Gmp(a, '*', a, m)) << "square";
				mont.SubMod(out, x, y);
				EXPECT_EQ(Hex(mont.Plain(out)), Gmp(a, '-', b, m)) << "difference";
			}
		}
	}
}

// The secret-modulus constructor finds R^2 by doublings and squares from the bit length:
// moduli with a full, a one-bit and a zero top limb.
TEST_P(Montgomery, SecretModulusReduceAndExpAgainstGmp)
{
	std::mt19937_64 rng(11);
	for(std::size_t n : {1u, 2u, 5u, 16u, 24u, 32u}) {
		for(int top = 0; top < 3; ++top) {
			LIMBS m = Shaped(rng, n, static_cast<int>(rng() % 4));
			m[0] |= 1;
			if(top == 1)
				m.back() = 1;
			if(top == 2 && n > 1)
				m.back() = 0;
			if(m.size() == 1 && m[0] < 3)
				m[0] = 3;
			MONTGOMERY mont(m.data(), n);
			ASSERT_TRUE(mont.Usable());
			// Inputs shorter than, as long as and longer than the modulus.
			for(std::size_t count : {std::size_t{1}, n, 2 * n + 1}) {
				LIMBS x = Shaped(rng, count, static_cast<int>(count % 4));
				SCOPED_TRACE(::testing::Message() << "n " << n << " top " << top << " count " << count);
				MONTGOMERY::ELEM reduced = mont.Reduce(x.data(), count);
				EXPECT_EQ(Hex(mont.Plain(reduced)), Gmp(x, '*', LIMBS{1}, m)) << "reduce";
				// Exponent lengths of 1 to 5 limbs leave 4, 3, 2, 1 and 0 bits for the
				// first window; all-ones exponents read the table's last entry throughout.
				for(std::size_t el = 1; el <= 5; ++el) {
					for(int shape : {0, 1, 2}) {
						LIMBS e = Shaped(rng, el, shape);
						if(shape == 2)
							e.back() = 1; // one bit above a run of windows
						EXPECT_EQ(Hex(mont.Plain(mont.Exp(reduced, e.data(), el))), Gmp(x, '^', e, m))
						    << "exp limbs " << el << " shape " << shape;
					}
				}
				EXPECT_EQ(Hex(mont.Plain(mont.Exp(reduced, nullptr, 0))), n == 1 && m[0] == 1 ? "0" : "1");
			}
		}
	}
}

} // namespace

namespace {

using mont_detail::kIfmaLimbs;

// x mod m as kIfmaLimbs limbs, by GMP.
LIMBS ModOf(const LIMBS& x, const LIMBS& m)
{
	mpz_t a, b;
	mpz_inits(a, b, nullptr);
	mpz_import(a, x.size(), -1, sizeof(u64), 0, 0, x.data());
	mpz_import(b, m.size(), -1, sizeof(u64), 0, 0, m.data());
	mpz_mod(a, a, b);
	LIMBS out(kIfmaLimbs, 0);
	mpz_export(out.data(), nullptr, -1, sizeof(u64), 0, 0, a);
	mpz_clears(a, b, nullptr);
	return out;
}

// The 52-bit digits of a 1024-bit value and back: digits that straddle limbs, the top
// digit's 28 bits, all-ones and single bits at the digit borders.
TEST(MontgomeryRadix52, RadixChangeRoundTrip)
{
	std::mt19937_64 rng(5);
	std::vector<LIMBS> values = {LIMBS(kIfmaLimbs, 0), LIMBS(kIfmaLimbs, kOnes), Shaped(rng, kIfmaLimbs, 0),
	                             Shaped(rng, kIfmaLimbs, 2)};
	for(std::size_t bit : {51u, 52u, 63u, 64u, 103u, 104u, 987u, 988u, 1023u}) {
		LIMBS v(kIfmaLimbs, 0);
		v[bit / 64] = u64{1} << (bit % 64);
		values.push_back(v);
	}
	for(const LIMBS& v : values) {
		SCOPED_TRACE(Hex(v));
		u64 digits[20], back[kIfmaLimbs];
		mont_detail::To52(digits, v.data());
		mpz_t sum, term;
		mpz_inits(sum, term, nullptr);
		for(int k = 19; k >= 0; --k) {
			EXPECT_LT(digits[k], u64{1} << 52) << "digit " << k;
			mpz_mul_2exp(sum, sum, 52);
			mpz_set_ui(term, digits[k]);
			mpz_add(sum, sum, term);
		}
		char* s = mpz_get_str(nullptr, 16, sum);
		EXPECT_EQ(s, Hex(v));
		free(s);
		mpz_clears(sum, term, nullptr);
		mont_detail::From52(back, digits);
		EXPECT_EQ(LIMBS(back, back + kIfmaLimbs), v);
	}
}

// Both interleaved exponentiations against GMP: moduli with the top bit set, all ones, a
// one-bit and a zero top limb, the smallest; bases 0, 1, m - 1 and random; exponents
// 0, 1, all ones, a lone bit in the short first window and at a window's lowest bit.
// The two halves get different cases so that they cannot borrow each other's values.
// The IFMA instructions where the processor has them, and the same code on plain lanes.
class MontgomeryIfma : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override
	{
		if(!GetParam() && !CpuHasAvx512Ifma())
			GTEST_SKIP() << "no AVX-512 IFMA";
	}
	void Run(const mont_detail::IFMA_EXP& first, const mont_detail::IFMA_EXP& second) const
	{
		(GetParam() ? mont_detail::ExpPairIfmaEmulated : mont_detail::ExpPairIfma)(first, second);
	}
};
INSTANTIATE_TEST_SUITE_P(Lanes, MontgomeryIfma, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulated" : "Ifma"; });

TEST_P(MontgomeryIfma, ExpPairAgainstGmp)
{
	std::mt19937_64 rng(13);
	std::vector<LIMBS> moduli;
	for(int shape = 0; shape < 4; ++shape) {
		LIMBS m = Shaped(rng, kIfmaLimbs, shape);
		m[0] |= 1;
		m.back() |= u64{1} << 63;
		moduli.push_back(m);
	}
	LIMBS oneBitTop = Shaped(rng, kIfmaLimbs, 0), zeroTop = Shaped(rng, kIfmaLimbs, 3), three(kIfmaLimbs, 0);
	oneBitTop[0] |= 1;
	oneBitTop.back() = 1;
	zeroTop[0] |= 1;
	zeroTop.back() = 0;
	three[0] = 3;
	moduli.insert(moduli.end(), {oneBitTop, zeroTop, three});
	std::vector<LIMBS> exponents = {LIMBS(kIfmaLimbs, 0), LIMBS(kIfmaLimbs, kOnes), Shaped(rng, kIfmaLimbs, 0),
	                                Shaped(rng, kIfmaLimbs, 2)};
	LIMBS one(kIfmaLimbs, 0), topBit(kIfmaLimbs, 0), windowLow(kIfmaLimbs, 0);
	one[0] = 1;
	topBit.back() = u64{1} << 63;
	windowLow[1015 / 64] = u64{1} << (1015 % 64);
	exponents.insert(exponents.end(), {one, topBit, windowLow});
	LIMBS rr(2080 / 64 + 1, 0);
	rr.back() = u64{1} << (2080 % 64);
	for(std::size_t mi = 0; mi < moduli.size(); ++mi) {
		for(int bi = 0; bi < 4; ++bi) {
			const LIMBS& m = moduli[mi];
			const LIMBS& m2 = moduli[(mi + 3) % moduli.size()];
			auto baseFor = [&](const LIMBS& mod, int which) {
				LIMBS b(kIfmaLimbs, 0);
				if(which == 1)
					b[0] = 1;
				if(which == 2) {
					b = mod;
					b[0] -= 1;
				}
				if(which == 3)
					b = ModOf(Shaped(rng, kIfmaLimbs, static_cast<int>(rng() % 4)), mod);
				return b;
			};
			LIMBS b1 = baseFor(m, bi), b2 = baseFor(m2, (bi + 1) % 4);
			const LIMBS rr1 = ModOf(rr, m), rr2 = ModOf(rr, m2);
			for(std::size_t ei = 0; ei < exponents.size(); ++ei) {
				// The plain-lane code is slow: a quarter of the cases, each modulus, base and
				// exponent still among them.
				if(GetParam() && (mi + static_cast<std::size_t>(bi) + ei) % 4 != 0)
					continue;
				const LIMBS& e1 = exponents[ei];
				const LIMBS& e2 = exponents[(ei + 2) % exponents.size()];
				LIMBS out1(kIfmaLimbs), out2(kIfmaLimbs);
				Run({out1.data(), b1.data(), e1.data(), m.data(), rr1.data()},
				    {out2.data(), b2.data(), e2.data(), m2.data(), rr2.data()});
				SCOPED_TRACE(::testing::Message() << "modulus " << mi << " base " << bi << " exponent " << ei);
				EXPECT_EQ(Hex(out1), Gmp(b1, '^', e1, m));
				EXPECT_EQ(Hex(out2), Gmp(b2, '^', e2, m2));
			}
		}
	}
}

} // namespace
