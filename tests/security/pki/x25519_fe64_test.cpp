// The four-limb Curve25519 field (MULX/ADX) against GMP: every operation on values at the
// carry and reduction boundaries (all-ones limbs, p and its neighbours, 2^255 - 19 up to
// 2^256 - 1) and on random ones, taken mod p by Fe64Canonical.

#include "security/pki/x25519_fe64.h"

#ifdef FERROWICK_X25519_FE64

#include <gmp.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/crypto/cpu_features.h"

using x25519_detail::FE64;
using u64 = std::uint64_t;

namespace {

// Computes each operation twice, on the four-limb FE64 and on GMP integers that cannot overflow,
// and compares the residues mod p as hex strings, so a failure prints both numbers. Canonical
// reduces the limb side, ModP the GMP side. One test takes every pair from Values(), the other
// feeds results back in as operands.
constexpr u64 kAllOnes = ~u64{0};

struct FE_MPZ {
	mpz_t v;
	FE_MPZ() { mpz_init(v); }
	explicit FE_MPZ(const FE64& a)
	{
		mpz_init(v);
		// Order -1 reads the least significant limb first, so {0, 0, 0, 1} becomes 2^192. The
		// value is taken as it stands, without reduction mod p.
		mpz_import(v, 4, -1, sizeof(u64), 0, 0, a.v);
	}
	~FE_MPZ() { mpz_clear(v); }
	FE_MPZ(const FE_MPZ&) = delete;
	FE_MPZ& operator=(const FE_MPZ&) = delete;
	std::string Hex() const
	{
		char* s = mpz_get_str(nullptr, 16, v);
		std::string out(s);
		// GMP allocated the string, so it goes back through GMP's own free function, which wants
		// the full size: the digits plus the terminating zero.
		void (*freeFn)(void*, size_t);
		mp_get_memory_functions(nullptr, nullptr, &freeFn);
		freeFn(s, out.size() + 1);
		return out;
	}
};

// The prime as a GMP number.
const FE_MPZ& Prime()
{
	// Built on first use and never deleted, so the reference stays valid until the program ends.
	static const FE_MPZ* p = [] {
		auto* m = new FE_MPZ;
		mpz_ui_pow_ui(m->v, 2, 255);
		mpz_sub_ui(m->v, m->v, 19);
		return m;
	}();
	return *p;
}

std::string Canonical(const FE64& a)
{
	FE64 r;
	x25519_detail::Fe64Canonical(r, a);
	return FE_MPZ(r).Hex();
}

std::string ModP(const FE_MPZ& x)
{
	FE_MPZ r;
	// mpz_mod never gives a negative result, which the difference check relies on: 0 - 1 becomes p
	// - 1, not -1.
	mpz_mod(r.v, x.v, Prime().v);
	return r.Hex();
}

std::vector<FE64> Values()
{
	const u64 p0 = kAllOnes - 18, top = kAllOnes >> 1; // p = top:ones:ones:p0
	// Inputs need not be below p: 2^256 - 38 is 2p and must come out as 0, 2^256 - 39 as p - 1,
	// and all ones (2p + 37) as 37.
	std::vector<FE64> v = {
	    {{0, 0, 0, 0}},
	    {{1, 0, 0, 0}},
	    {{19, 0, 0, 0}},
	    {{38, 0, 0, 0}},
	    {{p0 - 1, kAllOnes, kAllOnes, top}},        // p - 1
	    {{p0, kAllOnes, kAllOnes, top}},            // p
	    {{p0 + 1, kAllOnes, kAllOnes, top}},        // p + 1
	    {{kAllOnes, kAllOnes, kAllOnes, top}},      // 2^255 - 1
	    {{0, 0, 0, top + 1}},                       // 2^255
	    {{18, 0, 0, top + 1}},                      // 2^255 + 18 = p + 37
	    {{p0 - 19, kAllOnes, kAllOnes, kAllOnes}},  // 2^256 - 38
	    {{p0 - 20, kAllOnes, kAllOnes, kAllOnes}},  // 2^256 - 39
	    {{p0 - 1, kAllOnes, kAllOnes, kAllOnes}},   // 2^256 - 20 = 2p + 18
	    {{kAllOnes, kAllOnes, kAllOnes, kAllOnes}}, // all ones
	    {{kAllOnes, 0, kAllOnes, 0}},
	    {{0, kAllOnes, 0, kAllOnes}},
	    {{kAllOnes, kAllOnes, kAllOnes, 0}},
	    {{0, 0, 0, 1}},
	    {{kAllOnes, 0, 0, 0}},
	};
	// The fixed seed gives the same 12 values on every run, so a failure can be repeated.
	std::mt19937_64 rng(2255);
	for(int i = 0; i < 12; ++i)
		v.push_back({{rng(), rng(), rng(), rng()}});
	return v;
}

} // namespace

TEST(X25519Field, OperationsMatchGmpAtTheBoundaries)
{
	if(!CpuHasMulxAdx())
		GTEST_SKIP() << "the processor has no MULX/ADX";
	const std::vector<FE64> values = Values();
	for(const FE64& a : values) {
		FE_MPZ ma(a);
		SCOPED_TRACE("a = " + ma.Hex());
		// Checks the reduction of the bare input first, before any arithmetic can be at fault.
		EXPECT_EQ(Canonical(a), ModP(ma));
		FE64 r;
		FE_MPZ expect;
		x25519_detail::Fe64Square(r, a);
		mpz_mul(expect.v, ma.v, ma.v);
		EXPECT_EQ(Canonical(r), ModP(expect)) << "square";
		x25519_detail::Fe64Mul121666(r, a);
		mpz_mul_ui(expect.v, ma.v, 121666);
		EXPECT_EQ(Canonical(r), ModP(expect)) << "times 121666";
		for(const FE64& b : values) {
			FE_MPZ mb(b);
			SCOPED_TRACE("b = " + mb.Hex());
			x25519_detail::Fe64Mul(r, a, b);
			mpz_mul(expect.v, ma.v, mb.v);
			EXPECT_EQ(Canonical(r), ModP(expect)) << "product";
			x25519_detail::Fe64Add(r, a, b);
			mpz_add(expect.v, ma.v, mb.v);
			EXPECT_EQ(Canonical(r), ModP(expect)) << "sum";
			x25519_detail::Fe64Sub(r, a, b);
			mpz_sub(expect.v, ma.v, mb.v);
			EXPECT_EQ(Canonical(r), ModP(expect)) << "difference";
		}
	}
}

// Outputs in place (the ladder writes over its inputs) and long chains of partly reduced
// values, as the inversion runs them, stay right.
TEST(X25519Field, AliasedOperandsAndLongChains)
{
	if(!CpuHasMulxAdx())
		GTEST_SKIP() << "the processor has no MULX/ADX";
	FE64 x = {{kAllOnes, kAllOnes, kAllOnes, kAllOnes}}, y = {{kAllOnes - 37, kAllOnes, kAllOnes, kAllOnes}};
	FE_MPZ mx(x), my(y), tmp;
	for(int i = 0; i < 300; ++i) {
		switch(i % 5) {
		case 0:
			x25519_detail::Fe64Square(x, x);
			mpz_mul(mx.v, mx.v, mx.v);
			break;
		case 1:
			x25519_detail::Fe64Mul(x, x, y);
			mpz_mul(mx.v, mx.v, my.v);
			break;
		case 2:
			x25519_detail::Fe64Mul(y, x, y);
			mpz_mul(my.v, mx.v, my.v);
			break;
		case 3:
			x25519_detail::Fe64Sub(y, y, x);
			mpz_sub(my.v, my.v, mx.v);
			break;
		default:
			x25519_detail::Fe64Add(x, x, x);
			mpz_add(mx.v, mx.v, mx.v);
			x25519_detail::Fe64Mul121666(y, y);
			mpz_mul_ui(my.v, my.v, 121666);
		}
		// Only the GMP side is reduced after each step, which keeps its numbers short and lets
		// Hex() be compared directly; x and y go on exactly as the operation left them.
		mpz_mod(mx.v, mx.v, Prime().v);
		mpz_mod(my.v, my.v, Prime().v);
		ASSERT_EQ(Canonical(x), mx.Hex()) << "step " << i;
		ASSERT_EQ(Canonical(y), my.Hex()) << "step " << i;
	}
}

#endif
