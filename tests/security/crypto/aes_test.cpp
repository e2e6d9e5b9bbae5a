#include <cstring>
#include <string>
#include <vector>

#include "base/json_tree.h"
#include "security/crypto/aes.h"
#include "security/crypto/cryption.h"
#include "security/crypto/gcm.h"
#include "tests/security/crypto/openssl_oracle.h"
#include "tests/security/crypto/path_fixture.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

class AesBlock : public BothPaths {};
INSTANTIATE_BOTH_PATHS(AesBlock);

// FIPS-197 appendix C.1 to C.3, encrypting and decrypting, in place and apart.
TEST_P(AesBlock, Fips197AppendixC)
{
	struct CASE {
		const char* key;
		const char* cipher;
	} cases[] = {
	    {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
	    {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
	    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
	};
	const BYTES plain = HexBytes("00112233445566778899aabbccddeeff");
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.key);
		BYTES key = HexBytes(c.key);
		AES aes;
		ASSERT_TRUE(aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8)));
		BYTES out(16);
		ASSERT_TRUE(aes.EncryptEcb(plain.data(), out.data(), 16));
		EXPECT_EQ(aes.Path(), Portable() || !CpuHasAesNi() ? CRYPTO_PATH::kPortable : CRYPTO_PATH::kHardware);
		EXPECT_BYTES_EQ(HexBytes(c.cipher), out);
		BYTES inPlace = plain;
		aes.EncryptBlock(inPlace.data(), inPlace.data());
		EXPECT_BYTES_EQ(out, inPlace);
		aes.DecryptBlock(inPlace.data(), inPlace.data());
		EXPECT_BYTES_EQ(plain, inPlace);
	}
}

// Both paths against each other on random keys and blocks (the AES-NI path must never
// differ from the portable reference).
TEST(AesDispatch, PathsAgreeOnRandomBlocks)
{
	if(!CpuHasAesNi())
		GTEST_SKIP() << "no AES-NI";
	std::mt19937 rng(197);
	for(std::uint32_t bits : {128u, 192u, 256u})
		for(int round = 0; round < 50; round++) {
			BYTES key = RandomBytesFor(rng, bits / 8), block = RandomBytesFor(rng, 16 * 9);
			BYTES fast(block.size()), slow(block.size());
			AES a, b;
			a.SetKey(key.data(), bits);
			b.SetKey(key.data(), bits);
			ForcePortableCrypto(false);
			ASSERT_TRUE(a.EncryptEcb(block.data(), fast.data(), static_cast<std::uint32_t>(block.size())));
			ForcePortableCrypto(true);
			ASSERT_TRUE(b.EncryptEcb(block.data(), slow.data(), static_cast<std::uint32_t>(block.size())));
			ForcePortableCrypto(false);
			ASSERT_EQ(a.Path(), CRYPTO_PATH::kHardware);
			ASSERT_EQ(b.Path(), CRYPTO_PATH::kPortable);
			EXPECT_BYTES_EQ(slow, fast);
			BYTES backFast(16), backSlow(16);
			a.DecryptBlock(fast.data(), backFast.data());
			b.DecryptBlock(fast.data(), backSlow.data());
			EXPECT_BYTES_EQ(BYTES(block.begin(), block.begin() + 16), backFast);
			EXPECT_BYTES_EQ(backSlow, backFast);
		}
}

TEST(Aes, KeyIsExpandedLazilyAndAgainAfterReset)
{
	const BYTES key = HexBytes("000102030405060708090a0b0c0d0e0f");
	const BYTES plain = HexBytes("00112233445566778899aabbccddeeff");
	AES aes;
	BYTES out(16);
	EXPECT_FALSE(aes.EncryptEcb(plain.data(), out.data(), 16)) << "no key yet";
	aes.SetKey(key.data(), 128);
	ASSERT_TRUE(aes.EncryptEcb(plain.data(), out.data(), 16));
	EXPECT_BYTES_EQ(HexBytes("69c4e0d86a7b0430d8cdb78070b4c55a"), out);
	aes.Reset();
	BYTES again(16);
	ASSERT_TRUE(aes.EncryptEcb(plain.data(), again.data(), 16));
	EXPECT_BYTES_EQ(out, again);
	// A new key replaces the old schedule at the next block.
	const BYTES key2 = HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
	aes.SetKey(key2.data(), 256);
	ASSERT_TRUE(aes.EncryptEcb(plain.data(), again.data(), 16));
	EXPECT_BYTES_EQ(HexBytes("8ea2b7ca516745bfeafc49904b496089"), again);
}

// Lengths beyond the fixed fields are refused instead of overrunning them, and a refused
// key leaves no old key in use.
TEST(Aes, SettersRefuseWhatTheirFieldsCannotHold)
{
	AES aes;
	BYTES key(32, 7), big(64, 1);
	ASSERT_TRUE(aes.SetKey(key.data(), 256));
	EXPECT_FALSE(aes.SetKey(big.data(), 512));
	EXPECT_FALSE(aes.SetKey(key.data(), 100));
	std::uint32_t bits = 99;
	aes.GetKey(&bits);
	EXPECT_EQ(bits, 0u);
	aes.SetMode(kAesCtr);
	BYTES out(16);
	EXPECT_FALSE(aes.Encrypt(big.data(), out.data(), 16)) << "encrypting after a refused key";

	EXPECT_FALSE(aes.SetIV(big.data(), 33));
	EXPECT_TRUE(aes.SetIV(big.data(), 32));
	EXPECT_FALSE(aes.SetNonce(big.data(), 17));
	EXPECT_TRUE(aes.SetNonce(big.data(), 16));
	BYTES aad(40000, 1);
	EXPECT_FALSE(aes.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size())));
	EXPECT_TRUE(aes.SetAAD(aad.data(), 32767));

	GCM gcm;
	EXPECT_FALSE(gcm.SetKey(big.data(), 512));
	EXPECT_FALSE(gcm.SetIV(big.data(), 12)) << "no key";
}

TEST(Aes, SimpleOperationsOfBothCiphers)
{
	AES aes;
	GCM gcm;
	EXPECT_EQ(aes.GetKind(), 0);
	EXPECT_EQ(gcm.GetKind(), 1);
	EXPECT_EQ(aes.Query(), 0);
	EXPECT_EQ(gcm.Query(), 0);
	BYTES n(12, 1);
	EXPECT_TRUE(aes.SetNonce(n.data(), 12));
	EXPECT_TRUE(aes.SetTagLength(8));
	EXPECT_FALSE(gcm.SetNonce(n.data(), 12));
	EXPECT_FALSE(gcm.SetTagLength(8));
	std::uint32_t len = 0;
	EXPECT_EQ(gcm.GetIV(&len), nullptr);

	// SetIV with fewer than 32 bytes or with null leaves the rest of the area zero.
	BYTES ones(32, 0xff);
	aes.SetIV(ones.data(), 32);
	aes.SetIV(n.data(), 5);
	const std::uint8_t* iv = aes.GetIV(&len);
	EXPECT_EQ(len, 32u);
	EXPECT_BYTES_EQ(HexBytes("0101010101" + std::string(54, '0')), BYTES(iv, iv + 32));
	aes.SetIV(nullptr, 16);
	EXPECT_BYTES_EQ(BYTES(32, 0), BYTES(iv, iv + 32));

	// Reset keeps key, mode and IV area.
	BYTES key(16, 3);
	aes.SetKey(key.data(), 128);
	aes.SetMode(kAesCbc);
	aes.SetIV(ones.data(), 16);
	aes.Reset();
	EXPECT_EQ(aes.GetMode(), kAesCbc);
	EXPECT_BYTES_EQ(BYTES(16, 0xff), BYTES(iv, iv + 16));
	std::uint32_t bits = 0;
	EXPECT_EQ(0, std::memcmp(aes.GetKey(&bits), key.data(), 16));
	EXPECT_EQ(bits, 128u);
}

} // namespace
