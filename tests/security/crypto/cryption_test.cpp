/*
 * Checks CRYPTION, a holder for at most one cipher. SetCipher selects it by kind and mode or by
 * name, Init also installs key and IV, and the other calls go to whatever is held. While nothing
 * is held, the calls tried here answer false. Comparing the Cipher() pointer before and after a
 * selection shows whether the object was kept.
 */
#include <vector>

#include <gtest/gtest.h>

#include "security/crypto/aes.h"
#include "security/crypto/cryption.h"
#include "security/crypto/gcm.h"
#include "tests/support/test_hex.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

TEST(Cryption, SelectingTheHeldKindKeepsTheSameCipherAndItsKey)
{
	CRYPTION c;
	BYTES key(16, 1), iv(16, 2), in(16, 3), a(16), b(16);
	EXPECT_FALSE(c.Encrypt(in.data(), a.data(), 16)) << "no cipher yet";
	EXPECT_FALSE(c.SetKey(key.data(), 128));
	ASSERT_TRUE(c.Init(kCipherAes, kAesCbc, key.data(), 128, iv.data(), 16));
	CIPHER* held = c.Cipher();
	ASSERT_TRUE(c.SetCipher(kCipherAes, kAesCtr));
	EXPECT_EQ(held, c.Cipher());
	// The mode moved from CBC to CTR inside the same object, so a mode change alone costs no new
	// key setup.
	EXPECT_EQ(c.Cipher()->GetMode(), kAesCtr);
	EXPECT_TRUE(c.Encrypt(in.data(), a.data(), 16)) << "the key is still set";

	// Changing kind replaces the cipher.
	ASSERT_TRUE(c.SetCipher(kCipherGcm, 1));
	// The kind is compared instead of the address, as held must not be relied on once the cipher
	// has been replaced.
	EXPECT_EQ(c.Cipher()->GetKind(), kCipherGcm);
	// Kind 2 drops it; everything then answers false.
	EXPECT_FALSE(c.SetCipher(2, 1));
	EXPECT_EQ(c.Cipher(), nullptr);
	EXPECT_FALSE(c.Encrypt(in.data(), b.data(), 16));
	EXPECT_FALSE(c.SetAAD(in.data(), 4));
	EXPECT_FALSE(c.SetNonce(in.data(), 12));
	EXPECT_FALSE(c.SetTagLength(8));
	EXPECT_FALSE(c.Open(in.data(), b.data(), 16, in.data()));
}

TEST(Cryption, SelectionByName)
{
	// Letter case is ignored and text may follow the matched start, as in "CbC-whatever" and
	// "CCM8". The match must begin the name, so "AES-128-CBC" fails, and "GCM" alone is too short.
	// For refused names kind and mode are not read.
	struct CASE {
		const char* name;
		bool ok;
		int kind;
		std::uint32_t mode;
	} cases[] = {
	    {"cbc", true, kCipherAes, kAesCbc}, {"CbC-whatever", true, kCipherAes, kAesCbc},
	    {"CBC", true, kCipherAes, kAesCbc}, {"GCMAES256", true, kCipherGcm, 1},
	    {"gcmaes", true, kCipherGcm, 1},    {"CCM8", true, kCipherAes, kAesCcm},
	    {"AES-128-CBC", false, -1, 0},      {"GCM", false, -1, 0},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		CRYPTION holder;
		EXPECT_EQ(holder.SetCipher(c.name), c.ok);
		if(c.ok) {
			EXPECT_EQ(holder.Cipher()->GetKind(), c.kind);
			EXPECT_EQ(holder.Cipher()->GetMode(), c.mode);
		}
		else
			EXPECT_EQ(holder.Cipher(), nullptr) << "an unknown name changes nothing";
	}
	CRYPTION holder;
	ASSERT_TRUE(holder.SetCipher("cbc"));
	CIPHER* held = holder.Cipher();
	// A refused name keeps the earlier cipher, whereas the unknown kind 2 above dropped it.
	EXPECT_FALSE(holder.SetCipher("AES-256"));
	EXPECT_EQ(holder.Cipher(), held);
}

// SetKey reports whether a cipher is held, not whether the cipher took the key.
TEST(Cryption, SetKeyAnswersForTheHolder)
{
	CRYPTION c;
	ASSERT_TRUE(c.SetCipher(kCipherAes, kAesCbc));
	BYTES key(64, 1);
	// 512 bits is no AES key size, so true here does not tell a caller that the key is usable.
	EXPECT_TRUE(c.SetKey(key.data(), 512));
}

// Init is SetKey, SetIV, Reset: the same key installed twice restarts OFB at the IV; GCM
// records go through SetIV/SetAAD/Encrypt/Finish and come back through Open.
TEST(Cryption, InitInstallsKeysForRecords)
{
	BYTES key = HexBytes("2b7e151628aed2a6abf7158809cf4f3c"), iv = HexBytes("000102030405060708090a0b0c0d0e0f");
	BYTES plain = HexBytes("6bc1bee22e409f96e93d7e117393172a"), out(16);
	CRYPTION c;
	ASSERT_TRUE(c.Init(kCipherAes, kAesOfb, key.data(), 128, iv.data(), 16));
	ASSERT_TRUE(c.Encrypt(plain.data(), out.data(), 16));
	EXPECT_BYTES_EQ(HexBytes("3b3fd92eb72dad20333449f8e83cfb4a"), out); // SP 800-38A F.4.1
	ASSERT_TRUE(c.Init(kCipherAes, kAesOfb, key.data(), 128, iv.data(), 16));
	// Without the restart this call would use the next keystream block and give different
	// ciphertext.
	ASSERT_TRUE(c.Encrypt(plain.data(), out.data(), 16));
	EXPECT_BYTES_EQ(HexBytes("3b3fd92eb72dad20333449f8e83cfb4a"), out);

	CRYPTION seal, open;
	BYTES nonce(12, 7), aad(13, 8), record = plain, tag(16);
	// Init gets only 4 IV bytes; SetIV supplies all 12 before the record.
	ASSERT_TRUE(seal.Init(kCipherGcm, 1, key.data(), 128, nonce.data(), 4));
	ASSERT_TRUE(open.Init(kCipherGcm, 1, key.data(), 128, nonce.data(), 4));
	seal.SetIV(nonce.data(), 12);
	ASSERT_TRUE(seal.SetAAD(aad.data(), 13));
	ASSERT_TRUE(seal.Encrypt(record.data(), record.data(), 16));
	// The tag is taken after the last Encrypt, and Open on the other side checks it.
	seal.Finish(tag.data());
	open.SetIV(nonce.data(), 12);
	ASSERT_TRUE(open.SetAAD(aad.data(), 13));
	ASSERT_TRUE(open.Open(record.data(), record.data(), 16, tag.data()));
	EXPECT_BYTES_EQ(plain, record);
}

} // namespace
