#pragma once

// Internal to security/: SHA-512's round constants, word functions and the compression
// functions of both paths, shared by sha512.cpp and the AVX2 form. The AVX2 form may only
// run where CpuHasAvx2() and CpuHasMulxAdx() (BMI2 rotations) are true.

#include <cstdint>

#include "security/crypto/digest_util.h"

namespace sha512_detail {

// The round constants of FIPS 180-4 section 4.2.3.
extern const std::uint64_t kSha512K[80];

// SHA-512's words for the shared compression function (FIPS 180-4 section 4.1.3).
struct SHA512_WORDS {
	using WORD = std::uint64_t;
	static constexpr int kRounds = 80;
	static WORD Load(const std::uint8_t* p) { return digest_detail::LoadBe64(p); }
	static WORD Sigma0(WORD x)
	{
		return digest_detail::Rotr64(x, 28) ^ digest_detail::Rotr64(x, 34) ^ digest_detail::Rotr64(x, 39);
	}
	static WORD Sigma1(WORD x)
	{
		return digest_detail::Rotr64(x, 14) ^ digest_detail::Rotr64(x, 18) ^ digest_detail::Rotr64(x, 41);
	}
	static WORD Schedule0(WORD x) { return digest_detail::Rotr64(x, 1) ^ digest_detail::Rotr64(x, 8) ^ (x >> 7); }
	static WORD Schedule1(WORD x) { return digest_detail::Rotr64(x, 19) ^ digest_detail::Rotr64(x, 61) ^ (x >> 6); }
};

// `blocks` whole 128-byte blocks into the eight state words (FIPS 180-4 section 6.4.2).
void Sha512BlocksPortable(std::uint64_t state[8], const std::uint8_t* data, std::uint32_t blocks);
// The same with the message schedule of two blocks at a time in AVX2 registers.
void Sha512BlocksAvx2(std::uint64_t state[8], const std::uint8_t* data, std::uint32_t blocks);

} // namespace sha512_detail
