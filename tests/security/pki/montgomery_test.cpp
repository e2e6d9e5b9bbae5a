// MONTGOMERY on both paths (MULX/ADX and portable) against GMP: products at the carry
// chains' extremes, the secret-modulus constructor, reduction and the fixed-window
// exponentiation at its window boundaries.

#include "security/pki/montgomery.h"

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
