// Our ciphers against OpenSSL's on random keys, IVs, associated data and lengths from 0 to
// 1,000 bytes, with the data fed in random pieces; a flipped tag bit must always fail.

#include <string>
#include <vector>

#include "security/crypto/aes.h"
#include "security/crypto/gcm.h"
#include "tests/security/crypto/openssl_oracle.h"
#include "tests/security/crypto/path_fixture.h"
#include "tests/support/test_hex.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

class Differential : public BothPaths {};
INSTANTIATE_BOTH_PATHS(Differential);

// Rounds per test and path.
constexpr int kRounds = 300;

// Random cut points that split `len` bytes into pieces (some of them empty).
std::vector<size_t> Cuts(std::mt19937& rng, size_t len)
{
	std::vector<size_t> cuts;
	for(size_t left = len; left > 0;) {
		// About a quarter of the draws force an empty piece, the others take anything from 0 to
		// all that is left. The loop ends when nothing is left, so the pieces add up to len: 10
		// bytes may become 4, 0, 6. A len of 0 gives no pieces.
		size_t cut = rng() % 4 == 0 ? 0 : rng() % (left + 1);
		cuts.push_back(cut);
		left -= cut;
	}
	return cuts;
}

TEST_P(Differential, GcmInRandomPieces)
{
	// Each path has its own seed, so the two runs cover different data and each one still repeats.
	std::mt19937 rng(Portable() ? 1 : 2);
	for(int round = 0; round < kRounds; round++) {
		BYTES key = RandomBytesFor(rng, 16 + 8 * (rng() % 3));
		// Three rounds in four use 12 bytes, which GCM takes directly into its first counter
		// block. The others use 1 to 40 bytes, which as a rule go through GHASH first.
		BYTES iv = RandomBytesFor(rng, rng() % 4 == 0 ? 1 + rng() % 40 : 12);
		BYTES aad = RandomBytesFor(rng, rng() % 70), plain = RandomBytesFor(rng, rng() % 1001);
		SCOPED_TRACE("round " + std::to_string(round) + " text " + std::to_string(plain.size()));
		BYTES ct, tag;
		ASSERT_TRUE(OsslGcmSeal(key, iv, aad, plain, ct, tag));

		GCM gcm;
		gcm.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
		ASSERT_TRUE(gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size())));
		size_t pos = 0;
		// With no associated data the list is empty and SetAAD is not called at all.
		for(size_t cut : Cuts(rng, aad.size())) {
			ASSERT_TRUE(gcm.SetAAD(aad.data() + pos, static_cast<std::uint32_t>(cut)));
			pos += cut;
		}
		BYTES buf = plain;
		pos = 0;
		for(size_t cut : Cuts(rng, buf.size())) {
			// A piece may end inside a block, and the next call must carry on from that byte in
			// both keystream and hash.
			ASSERT_TRUE(gcm.Encrypt(buf.data() + pos, buf.data() + pos, static_cast<std::uint32_t>(cut)));
			pos += cut;
		}
		BYTES ours(16);
		gcm.Finish(ours.data());
		ASSERT_TRUE(BytesEqual(ct, buf));
		ASSERT_TRUE(BytesEqual(tag, ours));

		// Our Open takes OpenSSL's message; a flipped tag bit fails in both.
		gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size()));
		// The key stays from the first message, while IV and associated data are given again for
		// each Open.
		gcm.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
		ASSERT_TRUE(gcm.Open(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size()), tag.data()));
		ASSERT_TRUE(BytesEqual(plain, buf));
		BYTES bad = tag, out;
		bad[rng() % 16] ^= static_cast<std::uint8_t>(1 << rng() % 8);
		gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size()));
		gcm.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
		// The input is ct because buf holds plaintext again by now; here buf only receives output.
		EXPECT_FALSE(gcm.Open(ct.data(), buf.data(), static_cast<std::uint32_t>(ct.size()), bad.data()));
		EXPECT_FALSE(OsslGcmOpen(key, iv, aad, ct, bad, out));
	}
}

TEST_P(Differential, CcmRecords)
{
	std::mt19937 rng(Portable() ? 3 : 4);
	for(int round = 0; round < kRounds; round++) {
		BYTES key = RandomBytesFor(rng, 16 + 8 * (rng() % 3));
		// Gives the even lengths from 4 to 16; the nonce below gets 7 to 13 bytes.
		std::uint32_t tagLen = 4 + 2 * (rng() % 7);
		BYTES nonce = RandomBytesFor(rng, 7 + rng() % 7), aad = RandomBytesFor(rng, rng() % 70);
		BYTES plain = RandomBytesFor(rng, rng() % 1001);
		SCOPED_TRACE("round " + std::to_string(round) + " text " + std::to_string(plain.size()));
		BYTES ct, tag;
		ASSERT_TRUE(OsslCcmSeal(key, nonce, aad, plain, tagLen, ct, tag));
		AES aes;
		aes.SetMode(kAesCcm);
		aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
		aes.SetTagLength(tagLen);
		aes.SetNonce(nonce.data(), static_cast<std::uint32_t>(nonce.size()));
		aes.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
		BYTES buf = plain;
		buf.resize(plain.size() + tagLen);
		ASSERT_TRUE(aes.Encrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(plain.size())));
		BYTES expect = ct;
		expect.insert(expect.end(), tag.begin(), tag.end());
		ASSERT_TRUE(BytesEqual(expect, buf));

		BYTES bad = expect;
		// The index starts behind the payload, so the flip lands in the tag: with 100 bytes of
		// text and an 8-byte tag, in bytes 100 to 107.
		bad[plain.size() + rng() % tagLen] ^= static_cast<std::uint8_t>(1 << rng() % 8);
		EXPECT_FALSE(aes.Decrypt(bad.data(), bad.data(), static_cast<std::uint32_t>(plain.size())));
		EXPECT_TRUE(
		    BytesEqual(BYTES(plain.size(), 0), BYTES(bad.begin(), bad.begin() + static_cast<long>(plain.size()))));
		// The same object has just refused a forgery and must still open the genuine record
		// without being set up again.
		ASSERT_TRUE(aes.Decrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(plain.size())));
		ASSERT_TRUE(BytesEqual(plain, BYTES(buf.begin(), buf.begin() + static_cast<long>(plain.size()))));
	}
}

// CBC in whole blocks and CTR at any length, fed in random pieces (CBC pieces of whole
// blocks), decrypted back.
TEST_P(Differential, CbcAndCtrInRandomPieces)
{
	std::mt19937 rng(Portable() ? 5 : 6);
	for(int round = 0; round < kRounds; round++) {
		bool cbc = rng() % 2;
		BYTES key = RandomBytesFor(rng, 16 + 8 * (rng() % 3)), iv = RandomBytesFor(rng, 16);
		// CBC gets 0 to 62 whole blocks, at most 992 bytes; CTR gets any length up to 1,000.
		BYTES plain = RandomBytesFor(rng, cbc ? 16 * (rng() % 63) : rng() % 1001), expect;
		SCOPED_TRACE(std::string(cbc ? "cbc" : "ctr") + " round " + std::to_string(round));
		ASSERT_TRUE(OsslAesMode(cbc ? "cbc" : "ctr", true, key, iv, plain, expect));
		for(bool encrypt : {true, false}) {
			// A new object for each direction, so decryption starts from the IV and not from where
			// encryption stopped.
			AES aes;
			aes.SetMode(cbc ? kAesCbc : kAesCtr);
			aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
			aes.SetIV(iv.data(), 16);
			BYTES buf = encrypt ? plain : expect;
			size_t pos = 0;
			// CTR pieces must be whole blocks except the last: a partial piece ends a counter.
			for(size_t cut : Cuts(rng, buf.size() / 16)) {
				// Cuts counts blocks here, hence the factor 16. A 50-byte CTR text has 3 whole
				// blocks, which might go in as 1 and 2.
				ASSERT_TRUE(
				    encrypt ? aes.Encrypt(buf.data() + pos, buf.data() + pos, static_cast<std::uint32_t>(16 * cut))
				            : aes.Decrypt(buf.data() + pos, buf.data() + pos, static_cast<std::uint32_t>(16 * cut)));
				pos += 16 * cut;
			}
			// What remains is 0 to 15 bytes for CTR, 2 in that example, and 0 for CBC. The call is
			// made even then, so a length of 0 must succeed.
			std::uint32_t rest = static_cast<std::uint32_t>(buf.size() - pos);
			ASSERT_TRUE(encrypt ? aes.Encrypt(buf.data() + pos, buf.data() + pos, rest)
			                    : aes.Decrypt(buf.data() + pos, buf.data() + pos, rest));
			ASSERT_TRUE(BytesEqual(encrypt ? expect : plain, buf));
		}
	}
}

} // namespace
