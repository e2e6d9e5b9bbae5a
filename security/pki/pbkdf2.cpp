/*
 * Derives keys by iterating HMAC from saved hash states. Pbkdf2 picks the hash, and Derive builds
 * the output one digest-sized block at a time. PREKEYED_HMAC absorbs the password once, when
 * constructed, and each Mac then works on copies of its two states, so the iterations do not hash
 * the key again.
 */
#include "security/pki/pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "security/crypto/hmac.h"

namespace {

// HMAC with the padded key's first block hashed once (RFC 2104 section 4): every PBKDF2
// iteration then costs two compressions per block of its short input.
template <class STATE, std::uint32_t kLen, void (*Init)(STATE&), void (*Update)(STATE&, const void*, std::uint32_t),
          void (*Final)(STATE&, std::uint8_t*), void (*Hash)(std::uint8_t*, const void*, std::uint32_t)>
struct PREKEYED_HMAC {
	STATE inner, outer;
	static constexpr std::uint32_t kOutLen = kLen;

	// A key over 64 bytes is replaced by its digest, a shorter one is filled up with zeros. 64 is
	// the block size of both SHA-1 and SHA-256, so each pad fills exactly one compression.
	explicit PREKEYED_HMAC(std::string_view key)
	{
		std::uint8_t block[64] = {};
		if(key.size() > 64)
			Hash(block, key.data(), static_cast<std::uint32_t>(key.size()));
		else
			std::memcpy(block, key.data(), key.size());
		std::uint8_t pad[64];
		for(int i = 0; i < 64; ++i)
			pad[i] = block[i] ^ 0x36;
		Init(inner);
		Update(inner, pad, 64);
		for(int i = 0; i < 64; ++i)
			pad[i] = block[i] ^ 0x5C;
		Init(outer);
		Update(outer, pad, 64);
	}
	void Mac(std::uint8_t out[kLen], const void* msg, std::uint32_t len) const
	{
		// Working on a copy keeps inner and outer at the state just after the pad, ready for the
		// next call.
		STATE ctx = inner;
		Update(ctx, msg, len);
		std::uint8_t digest[kLen];
		Final(ctx, digest);
		ctx = outer;
		Update(ctx, digest, kLen);
		Final(ctx, out);
	}
};

using HMAC_SHA1 = PREKEYED_HMAC<SHA1_STATE, kSha1Len, Sha1Init, Sha1Update, Sha1Final, Sha1>;
using HMAC_SHA256 = PREKEYED_HMAC<SHA256_STATE, kSha256Len, Sha256Init, Sha256Update, Sha256Final, Sha256>;

template <class HMAC>
std::string Derive(std::string_view password, std::string_view salt, std::uint32_t iterations, std::uint32_t dkLen)
{
	std::string dk;
	if(iterations == 0)
		return dk;
	HMAC hmac(password);
	constexpr std::uint32_t hLen = HMAC::kOutLen;
	dk.reserve(dkLen);
	// Blocks count from 1. For dkLen 48 with SHA-1 (hLen 20) three blocks run and add 20, 20 and 8
	// bytes.
	for(std::uint32_t block = 1; dk.size() < dkLen; ++block) {
		// U1 = PRF(P, S || INT(i)); Uj = PRF(P, Uj-1); T = U1 xor ... xor Uc.
		std::string first(salt);
		// The block number goes in big-endian: block 1 appends 00 00 00 01.
		for(int s = 24; s >= 0; s -= 8)
			first += static_cast<char>(block >> s);
		std::uint8_t u[hLen], t[hLen];
		hmac.Mac(u, first.data(), static_cast<std::uint32_t>(first.size()));
		std::memcpy(t, u, hLen);
		for(std::uint32_t j = 1; j < iterations; ++j) {
			// Input and output may share u because Mac has absorbed the message before its last
			// Final writes the result.
			hmac.Mac(u, u, hLen);
			for(std::uint32_t k = 0; k < hLen; ++k)
				t[k] ^= u[k];
		}
		dk.append(reinterpret_cast<char*>(t), std::min<std::size_t>(hLen, dkLen - dk.size()));
	}
	return dk;
}

} // namespace

std::string Pbkdf2(PBKDF2_PRF prf, std::string_view password, std::string_view salt, std::uint32_t iterations,
                   std::uint32_t dkLen)
{
	if(prf == PBKDF2_PRF::kHmacSha1)
		return Derive<HMAC_SHA1>(password, salt, iterations, dkLen);
	return Derive<HMAC_SHA256>(password, salt, iterations, dkLen);
}

