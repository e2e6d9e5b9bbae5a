/*
 * Encodes a SHA-256 hash for an RSA-PSS signature with a fresh 32-byte salt, so the same hash
 * encodes differently each time. The result is as long as the modulus; unusable input gives an
 * empty string.
 */
#include "security/tls/tls_pss.h"

#include <cstdint>

#include "security/crypto/const_time.h"
#include "security/crypto/random_state.h"
#include "security/tls/tls_prf.h"

std::string RsaPssSha256Encode(std::string_view messageHash, std::size_t modulusBytes, unsigned modulusTopByte)
{
	constexpr std::size_t hLen = 32, sLen = 32;
	// emLen can be one less than the modulus length. The 3 spare bytes then still leave room for
	// the 01 and BC markers, with no zero padding in db.
	if(messageHash.size() != hLen || modulusBytes < hLen + sLen + 3 || modulusTopByte == 0)
		return {};
	// emBits = modBits - 1; the encoded message has emLen = ceil(emBits / 8) bytes.
	unsigned topBits = 0;
	for(unsigned t = modulusTopByte; t; t >>= 1)
		topBits++;
	// For 256 bytes, top byte 0x80 gives emBits 2047, emLen 256 and mask 0x7F below; top byte 1
	// gives 2040, 255 and one leading zero byte.
	std::size_t modBits = (modulusBytes - 1) * 8 + topBits;
	std::size_t emBits = modBits - 1;
	std::size_t emLen = (emBits + 7) / 8;
	std::string salt(sLen, '\0');
	RandomBytes(RandomState, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(salt.data()), sLen));
	std::string mPrime(8, '\0');
	mPrime += messageHash;
	mPrime += salt;
	std::string h = Sha256Of(mPrime);
	std::size_t dbLen = emLen - hLen - 1;
	std::string db(dbLen - sLen - 1, '\0');
	db += '\x01';
	db += salt;
	// MGF1 (RFC 8017 appendix B.2.1).
	std::string mask;
	for(std::uint32_t counter = 0; mask.size() < dbLen; counter++) {
		std::string seed = h;
		for(int i = 3; i >= 0; i--)
			seed += char(counter >> (8 * i));
		mask += Sha256Of(seed);
	}
	for(std::size_t i = 0; i < dbLen; i++)
		db[i] = char(db[i] ^ mask[i]);
	db[0] = char(std::uint8_t(db[0]) & (0xFF >> (8 * emLen - emBits)));
	std::string em(modulusBytes - emLen, '\0');
	em += db;
	em += h;
	em += '\xBC';
	SecureWipe(salt.data(), salt.size());
	return em;
}
