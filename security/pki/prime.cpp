// Random numbers, the Miller-Rabin probable-prime test and the random prime search.

#include "security/pki/big_int.h"
#include "security/crypto/random_state.h"
#include "security/pki/montgomery.h"

#include <array>

namespace {

// The 167 odd primes from 3 to 997.
constexpr std::array<std::uint16_t, 167> kSmallPrimes = {
    3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,
    83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191,
    193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311,
    313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433, 439,
    443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541, 547, 557, 563, 569, 571, 577,
    587, 593, 599, 601, 607, 613, 617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709,
    719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853, 857,
    859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997};

// Below this bound trial division by the table decides primality exactly.
constexpr std::uint64_t kTrialBound = 997ull * 997ull;

// The remainder of |n| divided by a small divisor, without building a quotient.
std::uint64_t SmallRemainder(const BIG_INT& n, std::uint64_t divisor)
{
	__extension__ typedef unsigned __int128 u128;
	u128 r = 0;
	for(std::size_t i = n.SignificantLimbs(); i-- > 0;)
		r = ((r << 64) | n.limbs[i]) % divisor;
	return static_cast<std::uint64_t>(r);
}

} // namespace

std::int32_t MillerRabinRounds(std::uint32_t bits)
{
	// FIPS 186-5 table B.1 (error probability at most 2^-100 for RSA primes of these
	// sizes); below 512 bits the worst-case bound 4^-t asks for 50 rounds.
	if(bits >= 1536)
		return 4;
	if(bits >= 1024)
		return 5;
	if(bits >= 512)
		return 7;
	return 50;
}

BIG_INT BIG_INT::Random(RANDOM_STATE& generator, std::uint32_t bits)
{
	BIG_INT r;
	std::size_t n = (bits + 63) / 64;
	r.limbs.assign(n, 0);
	std::size_t i = n;
	if(bits % 64) {
		r.limbs[--i] = RandomNext(generator) & ((std::uint64_t{1} << (bits % 64)) - 1);
	}
	while(i > 0)
		r.limbs[--i] = RandomNext(generator);
	return r;
}

bool BIG_INT::IsProbablePrime(RANDOM_STATE& generator, std::int32_t iterations) const
{
	BIG_INT n = *this;
	n.negative = false;
	if(n.IsZero())
		return false;
	if(!n.IsOdd())
		return n.Equals(BIG_INT(2));
	// Small numbers are answered exactly: Miller-Rabin's base range 2..n-3 is empty for
	// n = 3 and trial division is cheaper anyway.
	bool small = n.SignificantLimbs() == 1 && n.limbs[0] < kTrialBound;
	if(n.SignificantLimbs() == 1 && n.limbs[0] == 1)
		return false;
	for(std::uint16_t p : kSmallPrimes) {
		if(small && n.limbs[0] == p)
			return true;
		if(SmallRemainder(n, p) == 0)
			return false;
	}
	if(small)
		return true;

	// n - 1 = d * 2^s with d odd.
	BIG_INT nMinus1 = n;
	nMinus1.Sub(BIG_INT(1));
	nMinus1.negative = false;
	BIG_INT d = nMinus1;
	std::uint32_t s = 0;
	while(!d.IsOdd()) {
		d.ShiftRight(1);
		++s;
	}
	std::uint64_t bound = n.SignificantLimbs() == 1 ? n.limbs[0] : ~std::uint64_t{0};
	MONTGOMERY mont(n);
	MONTGOMERY::ELEM one = mont.One(), minusOne = mont.To(nMinus1), x;
	for(std::int32_t it = 0; it < iterations; ++it) {
		BIG_INT a(RandomNext(generator) % (bound - 4) + 2);
		BIG_INT y = BIG_INT::ModExp(a, d, n);
		x = mont.To(y);
		if(x == one || x == minusOne)
			continue;
		bool witness = true;
		for(std::uint32_t r = 1; r < s; ++r) {
			mont.Mul(x, x, x);
			if(x == minusOne) {
				witness = false;
				break;
			}
			if(x == one)
				break;
		}
		if(witness)
			return false;
	}
	return true;
}

BIG_INT RandomPrime(RANDOM_STATE& generator, std::uint32_t bits, std::int32_t iterations, std::int32_t top,
                    std::int32_t second)
{
	for(;;) {
		BIG_INT candidate = BIG_INT::Random(generator, bits);
		if(bits >= 1) {
			if(top == 0)
				candidate.ClearBit(bits - 1);
			else if(top == 1)
				candidate.SetBit(bits - 1);
		}
		if(bits >= 2) {
			if(second == 0)
				candidate.ClearBit(bits - 2);
			else if(second == 1)
				candidate.SetBit(bits - 2);
		}
		candidate.SetBit(0);
		// Incremental sieve: the residues modulo the small primes are computed once and
		// moved along with the candidate, so each step of 2 costs no division.
		std::array<std::uint16_t, kSmallPrimes.size()> residues;
		for(std::size_t i = 0; i < kSmallPrimes.size(); ++i)
			residues[i] = static_cast<std::uint16_t>(SmallRemainder(candidate, kSmallPrimes[i]));
		BIG_INT two(2);
		// A stretch of candidates; a fresh start afterwards keeps the value near its size.
		for(std::uint32_t step = 0; step < 16 * bits + 64; ++step) {
			bool divisible = false;
			for(std::size_t i = 0; i < kSmallPrimes.size() && !divisible; ++i)
				divisible = residues[i] == 0;
			if(top == 1 && candidate.BitLength() != bits)
				break; // carried past the asked size: start afresh
			bool isSmallPrime = candidate.SignificantLimbs() == 1 && candidate.limbs[0] <= 997;
			if((!divisible || isSmallPrime) && candidate.IsProbablePrime(generator, iterations))
				return candidate;
			candidate.Add(two);
			for(std::size_t i = 0; i < kSmallPrimes.size(); ++i) {
				std::uint16_t r = static_cast<std::uint16_t>(residues[i] + 2);
				residues[i] = r >= kSmallPrimes[i] ? static_cast<std::uint16_t>(r - kSmallPrimes[i]) : r;
			}
		}
	}
}
