#include "security/pki/rsa.h"

#include <memory>
#include <mutex>

#include "security/crypto/random_state.h"
#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"
#include "security/pki/big_int.h"
#include "security/pki/der.h"
#include "security/pki/montgomery.h"
#include "security/pki/rsa_key.h"
#include "security/pki/rsa_private.h"

namespace {

// The modulus length in bytes, leading zero bytes of its encoding not counted.
std::size_t ModulusLength(const BIG_INT& n)
{
	return (n.BitLength() + 7) / 8;
}

// Constant-time comparison of two equally long byte strings.
bool SameBytes(std::string_view a, std::string_view b)
{
	if(a.size() != b.size())
		return false;
	unsigned char diff = 0;
	for(std::size_t i = 0; i < a.size(); ++i)
		diff |= static_cast<unsigned char>(a[i] ^ b[i]);
	return diff == 0;
}

// A random r in [2, n) with an inverse modulo n: blind = r^e and unblind = r^-1.
void NewBlindingPair(const BIG_INT& n, const BIG_INT& e, BIG_INT& blind, BIG_INT& unblind)
{
	for(;;) {
		BIG_INT r = BIG_INT::Random(RandomState, n.BitLength());
		if(r.CompareMagnitude(n) >= 0 || r.CompareMagnitude(BIG_INT(2)) < 0)
			continue;
		unblind = BIG_INT::ModInverse(n, r);
		if(unblind.IsZero())
			continue;
		blind = BIG_INT::ModExp(r, e, n);
		return;
	}
}

// x^e mod n for a public exponent e >= 1 and x below n: squarings and multiplications from
// e's second-highest bit down. When e is odd the last multiplication takes x itself, which
// leaves the Montgomery form with it (x^(e-1) R times x over R).
BIG_INT PublicExp(const MONTGOMERY& mont, const BIG_INT& x, std::uint64_t e)
{
	const MONTGOMERY::ELEM xr = mont.To(x);
	if(e <= 1)
		return mont.From(e ? xr : mont.One());
	MONTGOMERY::ELEM acc = xr;
	const int top = 63 - __builtin_clzll(e);
	for(int b = top - 1; b >= 1; --b) {
		mont.Mul(acc, acc, acc);
		if(e >> b & 1)
			mont.Mul(acc, acc, xr);
	}
	mont.Mul(acc, acc, acc);
	if(!(e & 1))
		return mont.From(acc);
	MONTGOMERY::ELEM plain(mont.Limbs(), 0);
	for(std::size_t i = 0; i < plain.size() && i < x.limbs.size(); ++i)
		plain[i] = x.limbs[i];
	BIG_INT out;
	mont.Mul(out.limbs, acc, plain);
	return out;
}

// The Montgomery constants of the modulus last used by this thread: R^2 mod n costs a long
// division, and a thread checks many signatures of one key in a row.
const MONTGOMERY& MontgomeryFor(const BIG_INT& n)
{
	thread_local BIG_INT last;
	thread_local std::unique_ptr<MONTGOMERY> mont;
	if(!mont || !last.Equals(n)) {
		mont = std::make_unique<MONTGOMERY>(n);
		last = n;
	}
	return *mont;
}

std::string MaskGen1Sha256(std::string_view seed, std::size_t length)
{
	std::string mask;
	for(std::uint32_t counter = 0; mask.size() < length; ++counter) {
		std::string block(seed);
		for(int s = 24; s >= 0; s -= 8)
			block += static_cast<char>(counter >> s);
		std::uint8_t digest[kSha256Len];
		Sha256(digest, block.data(), static_cast<std::uint32_t>(block.size()));
		mask.append(reinterpret_cast<char*>(digest), kSha256Len);
	}
	mask.resize(length);
	return mask;
}

// The digest algorithm OIDs of the DigestInfo (RFC 8017 appendix B.1).
const char* HashOid(RSA_HASH hash)
{
	switch(hash) {
	case RSA_HASH::kSha1: return "1.3.14.3.2.26";
	case RSA_HASH::kSha384: return "2.16.840.1.101.3.4.2.2";
	case RSA_HASH::kSha512: return "2.16.840.1.101.3.4.2.3";
	case RSA_HASH::kSha256: break;
	}
	return "2.16.840.1.101.3.4.2.1";
}

} // namespace

// The pair (r^e, r^-1) is squared after each use, which keeps it a valid pair of a fresh
// value without an inversion, and drawn anew every kUses operations (as OpenSSL does).
struct RSA_BLINDING {
	static constexpr int kUses = 32;
	std::mutex lock;
	BIG_INT n;
	BIG_INT blind;
	BIG_INT unblind;
	int uses = 0;

	void Take(const BIG_INT& modulus, const BIG_INT& e, BIG_INT& outBlind, BIG_INT& outUnblind)
	{
		std::lock_guard<std::mutex> guard(lock);
		if(uses == 0 || !n.Equals(modulus)) {
			n = modulus;
			NewBlindingPair(n, e, blind, unblind);
			uses = kUses;
		}
		else {
			blind.Mul(blind);
			blind.Mod(n);
			unblind.Mul(unblind);
			unblind.Mod(n);
		}
		--uses;
		outBlind = blind;
		outUnblind = unblind;
	}
};

std::string RsaPublicOp(std::string_view n, std::uint32_t e, std::string_view input)
{
	BIG_INT modulus = BigIntFromBytes(n);
	std::size_t k = ModulusLength(modulus);
	BIG_INT x = BigIntFromBytes(input);
	if(k == 0 || k > kMaxRsaModulusBytes || input.size() != k || x.CompareMagnitude(modulus) >= 0 || e == 0)
		return {};
	if(!modulus.IsOdd())
		return BIG_INT::ModExp(x, BIG_INT(e), modulus).ToBytesPadded(k);
	return PublicExp(MontgomeryFor(modulus), x, e).ToBytesPadded(k);
}

std::string RsaPrivateOp(const RSA_PRIVATE_KEY& key, std::string_view input)
{
	BIG_INT n = BigIntFromBytes(key.n);
	std::size_t k = ModulusLength(n);
	BIG_INT c = BigIntFromBytes(input);
	if(k == 0 || k > kMaxRsaModulusBytes || input.size() != k || c.CompareMagnitude(n) >= 0 || key.e <= 0 || !n.IsOdd())
		return {};
	BIG_INT e(static_cast<std::uint64_t>(key.e));
	// Blinding (RFC 8017 section 5.1.2, note): the exponentiation runs on c r^e, whose
	// value the caller cannot choose, and the result is multiplied by r^-1.
	std::shared_ptr<RSA_BLINDING> blinding = std::atomic_load(&key.blinding);
	if(!blinding) {
		auto fresh = std::make_shared<RSA_BLINDING>();
		std::shared_ptr<RSA_BLINDING> expected;
		std::atomic_compare_exchange_strong(&key.blinding, &expected, fresh);
		blinding = std::atomic_load(&key.blinding);
	}
	BIG_INT blind, rInverse;
	blinding->Take(n, e, blind, rInverse);
	BIG_INT blinded = Mul(c, blind);
	blinded.Mod(n);
	const MONTGOMERY modN(n);
	BIG_INT m = RsaPrivateExp(blinded, key, modN, rInverse, !key.dp.empty());
	// A fault in the CRT half-results would give away a prime factor (Boneh, DeMillo and
	// Lipton): the result is checked with the public exponent before it leaves. The retry
	// with d stays blinded and constant-time as well.
	const auto publicE = static_cast<std::uint64_t>(key.e);
	if(m.invalid || !PublicExp(modN, m, publicE).Equals(c)) {
		m = RsaPrivateExp(blinded, key, modN, rInverse, false);
		if(m.invalid || !PublicExp(modN, m, publicE).Equals(c))
			return {};
	}
	return m.ToBytesPadded(k);
}

std::string RsaDigestInfo(RSA_HASH hash, std::string_view digest)
{
	std::string body;
	DerWriteAlgorithmIdentifier(body, DerEncodeOid(HashOid(hash)));
	DerWriteTlv(body, 0x04, digest);
	std::string info;
	DerWriteTlv(info, 0x30, body);
	return info;
}

std::string RsaPkcs1Encode(RSA_HASH hash, std::string_view digest, std::size_t k)
{
	std::string t = RsaDigestInfo(hash, digest);
	if(k < t.size() + 11)
		return {};
	// EM = 0x00 || 0x01 || PS (0xFF...) || 0x00 || T (RFC 8017 section 9.2)
	std::string em("\x00\x01", 2);
	em.append(k - t.size() - 3, '\xFF');
	em += '\0';
	em += t;
	return em;
}

std::string RsaPkcs1Sign(const RSA_PRIVATE_KEY& key, RSA_HASH hash, std::string_view digest)
{
	std::string em = RsaPkcs1Encode(hash, digest, key.ModulusBytes());
	if(em.empty())
		return {};
	return RsaPrivateOp(key, em);
}

bool RsaPkcs1Verify(std::string_view n, std::uint32_t e, RSA_HASH hash, std::string_view digest,
                    std::string_view signature)
{
	std::size_t k = ModulusLength(BigIntFromBytes(n));
	std::string em = RsaPublicOp(n, e, signature);
	std::string expected = RsaPkcs1Encode(hash, digest, k);
	return !em.empty() && !expected.empty() && SameBytes(em, expected);
}

bool RsaPssVerifySha256(std::string_view n, std::uint32_t e, std::string_view digest, std::string_view signature,
                        std::size_t saltLen)
{
	constexpr std::size_t hLen = kSha256Len;
	BIG_INT modulus = BigIntFromBytes(n);
	std::string m = RsaPublicOp(n, e, signature);
	if(m.empty() || digest.size() != hLen)
		return false;
	// EMSA-PSS-VERIFY (RFC 8017 section 9.1.2) with emBits = modBits - 1.
	std::size_t emBits = modulus.BitLength() - 1;
	std::size_t emLen = (emBits + 7) / 8;
	if(m.size() > emLen) {
		if(m[0] != 0)
			return false;
		m.erase(0, m.size() - emLen);
	}
	if(emLen < hLen + saltLen + 2 || static_cast<unsigned char>(m.back()) != 0xBC)
		return false;
	std::string maskedDb = m.substr(0, emLen - hLen - 1);
	std::string h = m.substr(emLen - hLen - 1, hLen);
	unsigned topBits = static_cast<unsigned>(8 * emLen - emBits);
	unsigned char topMask = static_cast<unsigned char>(0xFF << (8 - topBits));
	if(topBits && (static_cast<unsigned char>(maskedDb[0]) & topMask))
		return false;
	std::string db = MaskGen1Sha256(h, maskedDb.size());
	for(std::size_t i = 0; i < db.size(); ++i)
		db[i] = static_cast<char>(db[i] ^ maskedDb[i]);
	if(topBits)
		db[0] = static_cast<char>(static_cast<unsigned char>(db[0]) & ~topMask);
	std::size_t psLen = emLen - hLen - saltLen - 2;
	for(std::size_t i = 0; i < psLen; ++i)
		if(db[i] != 0)
			return false;
	if(db[psLen] != 0x01)
		return false;
	std::string mPrime(8, '\0');
	mPrime.append(digest);
	mPrime.append(db.substr(db.size() - saltLen));
	std::uint8_t hPrime[hLen];
	Sha256(hPrime, mPrime.data(), static_cast<std::uint32_t>(mPrime.size()));
	return SameBytes(h, std::string_view(reinterpret_cast<char*>(hPrime), hLen));
}

bool RsaPkcs1Decrypt(const RSA_PRIVATE_KEY& key, std::string_view ciphertext, std::string& out)
{
	out.clear();
	std::string em = RsaPrivateOp(key, ciphertext);
	// EM = 0x00 || 0x02 || PS (at least 8 non-zero bytes) || 0x00 || M
	if(em.size() < 11 || em[0] != 0 || em[1] != 2)
		return false;
	std::size_t zero = em.find('\0', 2);
	if(zero == std::string::npos || zero < 10)
		return false;
	out = em.substr(zero + 1);
	return true;
}
