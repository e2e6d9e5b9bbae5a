#include <memory>
#include <string>
#include <vector>

#include "security/aes.h"
#include "tests/security/openssl_oracle.h"
#include "tests/security/path_fixture.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

class Ccm : public BothPaths {};
INSTANTIATE_BOTH_PATHS(Ccm);

std::unique_ptr<AES> CcmFor(const BYTES& key, const BYTES& nonce, const BYTES& aad, std::uint32_t tagLen)
{
	auto aes = std::make_unique<AES>();
	aes->SetMode(kAesCcm);
	aes->SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
	aes->SetTagLength(tagLen);
	aes->SetNonce(nonce.data(), static_cast<std::uint32_t>(nonce.size()));
	aes->SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
	return aes;
}

// One CCM message through the CIPHER interface: Encrypt writes ciphertext and tag.
BYTES SealCcm(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& plain, std::uint32_t tagLen)
{
	BYTES out(plain.size() + tagLen + 16, 0xaa);
	EXPECT_TRUE(CcmFor(key, nonce, aad, tagLen)->Encrypt(plain.data(), out.data(), static_cast<std::uint32_t>(plain.size())));
	out.resize(plain.size() + tagLen);
	return out;
}

// Decrypts ciphertext||tag in place; the output is the plaintext part of the buffer.
bool OpenCcm(const BYTES& key, const BYTES& nonce, const BYTES& aad, BYTES& buf, std::uint32_t tagLen)
{
	return buf.size() >= tagLen &&
	       CcmFor(key, nonce, aad, tagLen)->Decrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size() - tagLen));
}

// RFC 3610 section 8 packet vectors 1, 2, 3, 7 and 8 (the packet's first 8 bytes are the
// associated data) and NIST SP 800-38C appendix C examples 1 and 2.
TEST_P(Ccm, PublishedVectors)
{
	const char* key3610 = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
	const char* key38c = "404142434445464748494a4b4c4d4e4f";
	struct CASE {
		const char* name;
		const char* key;
		const char* nonce;
		const char* aad;
		const char* plain;
		std::uint32_t tagLen;
		const char* out;
	} cases[] = {
	    {"RFC 3610 #1", key3610, "00000003020100a0a1a2a3a4a5", "0001020304050607",
	     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e", 8,
	     "588c979a61c663d2f066d0c2c0f989806d5f6b61dac38417e8d12cfdf926e0"},
	    {"RFC 3610 #2", key3610, "00000004030201a0a1a2a3a4a5", "0001020304050607",
	     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 8,
	     "72c91a36e135f8cf291ca894085c87e3cc15c439c9e43a3ba091d56e10400916"},
	    {"RFC 3610 #3", key3610, "00000005040302a0a1a2a3a4a5", "0001020304050607",
	     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 8,
	     "51b1e5f44a197d1da46b0f8e2d282ae871e838bb64da8596574adaa76fbd9fb0c5"},
	    {"RFC 3610 #7", key3610, "00000009080706a0a1a2a3a4a5", "0001020304050607",
	     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e", 10,
	     "0135d1b2c95f41d5d1d4fec185d166b8094e999dfed96c048c56602c97acbb7490"},
	    {"RFC 3610 #8", key3610, "0000000a090807a0a1a2a3a4a5", "0001020304050607",
	     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 10,
	     "7b75399ac0831dd2f0bbd75879a2fd8f6cae6b6cd9b7db24c17b4433f434963f34b4"},
	    {"SP 800-38C C.1", key38c, "10111213141516", "0001020304050607", "20212223", 4, "7162015b4dac255d"},
	    {"SP 800-38C C.2", key38c, "1011121314151617", "000102030405060708090a0b0c0d0e0f",
	     "202122232425262728292a2b2c2d2e2f", 6, "d2a1f0e051ea5f62081a7792073d593d1fc64fbfaccd"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		BYTES key = HexBytes(c.key), nonce = HexBytes(c.nonce), aad = HexBytes(c.aad), plain = HexBytes(c.plain);
		BYTES sealed = SealCcm(key, nonce, aad, plain, c.tagLen);
		EXPECT_BYTES_EQ(HexBytes(c.out), sealed);
		ASSERT_TRUE(OpenCcm(key, nonce, aad, sealed, c.tagLen));
		EXPECT_BYTES_EQ(plain, BYTES(sealed.begin(), sealed.begin() + static_cast<long>(plain.size())));
	}
}

// Every tag and nonce length, associated data of 0, 13, 14 and 40 bytes (longer than one
// block), payloads across the block boundaries: compared with OpenSSL.
TEST_P(Ccm, MatchesOpenSslOnEveryParameterShape)
{
	std::mt19937 rng(3610);
	for(std::uint32_t tagLen = 4; tagLen <= 16; tagLen += 2)
		for(std::uint32_t nonceLen = 7; nonceLen <= 13; nonceLen++)
			for(size_t aadLen : {0, 13, 14, 40})
				for(size_t len : {0, 1, 15, 16, 17, 64, 129}) {
					SCOPED_TRACE("tag " + std::to_string(tagLen) + " nonce " + std::to_string(nonceLen) + " aad " +
					             std::to_string(aadLen) + " len " + std::to_string(len));
					BYTES key = RandomBytesFor(rng, 16 << (rng() % 2)), nonce = RandomBytesFor(rng, nonceLen);
					BYTES aad = RandomBytesFor(rng, aadLen), plain = RandomBytesFor(rng, len), ct, tag;
					ASSERT_TRUE(OsslCcmSeal(key, nonce, aad, plain, tagLen, ct, tag));
					ct.insert(ct.end(), tag.begin(), tag.end());
					EXPECT_BYTES_EQ(ct, SealCcm(key, nonce, aad, plain, tagLen));
				}
}

// The TLS 1.2 record shape: 12-byte nonce, 13-byte associated data, 8 or 16-byte tag,
// encrypted and decrypted back in place.
TEST_P(Ccm, TlsRecordShapeInPlace)
{
	std::mt19937 rng(6655);
	for(std::uint32_t tagLen : {8u, 16u}) {
		BYTES key = RandomBytesFor(rng, 16), nonce = RandomBytesFor(rng, 12), aad = RandomBytesFor(rng, 13);
		BYTES plain = RandomBytesFor(rng, 300);
		BYTES buf = plain;
		buf.resize(plain.size() + tagLen);
		auto aes = CcmFor(key, nonce, aad, tagLen);
		ASSERT_TRUE(aes->Encrypt(buf.data(), buf.data(), 300));
		EXPECT_BYTES_EQ(SealCcm(key, nonce, aad, plain, tagLen), buf);
		ASSERT_TRUE(aes->Decrypt(buf.data(), buf.data(), 300)) << "same object, next record";
		EXPECT_BYTES_EQ(plain, BYTES(buf.begin(), buf.begin() + 300));
	}
}

TEST_P(Ccm, ParametersOutsideTheLimitsWriteNothing)
{
	BYTES key(16, 1), plain(20, 2);
	struct CASE {
		const char* name;
		std::uint32_t tagLen;
		size_t nonceLen;
	} cases[] = {{"tag 5", 5, 12}, {"tag 18", 18, 12}, {"tag 0", 0, 12}, {"tag 2", 2, 12},
	             {"nonce 6", 8, 6}, {"nonce 14", 8, 14}};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		auto aes = CcmFor(key, BYTES(c.nonceLen, 3), {}, c.tagLen);
		BYTES out(64, 0x5a);
		EXPECT_FALSE(aes->Encrypt(plain.data(), out.data(), 20));
		EXPECT_FALSE(aes->Decrypt(out.data(), out.data(), 20));
		EXPECT_BYTES_EQ(BYTES(64, 0x5a), out);
	}
	// Payloads of 65536 bytes or more do not fit the 2-byte length of a 13-byte nonce.
	BYTES big(65536 + 16), nonce(13, 1);
	AES aes;
	std::uint32_t outLen = 0;
	EXPECT_FALSE(aes.EncryptCcm(big.data(), 65536, nullptr, 0, nonce.data(), 13, big.data(), &outLen, 8));
}

// A flipped bit anywhere (ciphertext, tag, associated data) fails and leaves the output
// zero; an authentic empty payload is accepted (RFC 3610 allows l(m) = 0).
TEST_P(Ccm, ForgeriesReleaseNoPlaintext)
{
	std::mt19937 rng(38);
	BYTES key = RandomBytesFor(rng, 16), nonce = RandomBytesFor(rng, 12), aad = RandomBytesFor(rng, 13);
	BYTES plain = RandomBytesFor(rng, 33);
	const BYTES sealed = SealCcm(key, nonce, aad, plain, 8);
	for(size_t bit = 0; bit < (sealed.size() + aad.size()) * 8; bit += 7) {
		BYTES buf = sealed, a = aad;
		size_t byte = bit / 8;
		if(byte < buf.size())
			buf[byte] ^= std::uint8_t(1 << bit % 8);
		else
			a[byte - buf.size()] ^= std::uint8_t(1 << bit % 8);
		SCOPED_TRACE("bit " + std::to_string(bit));
		EXPECT_FALSE(OpenCcm(key, nonce, a, buf, 8));
		EXPECT_BYTES_EQ(BYTES(33, 0), BYTES(buf.begin(), buf.begin() + 33));
	}
	BYTES empty = SealCcm(key, nonce, aad, {}, 8);
	EXPECT_TRUE(OpenCcm(key, nonce, aad, empty, 8));
	empty[0] ^= 1;
	EXPECT_FALSE(OpenCcm(key, nonce, aad, empty, 8));
}

// Every Wycheproof AES-CCM vector: valid ones seal and open exactly; invalid ones (bad tag
// sizes, nonce sizes, modified tags) are refused.
TEST_P(Ccm, Wycheproof)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("aes_ccm_test.json");
	ASSERT_GT(cases.size(), 500u);
	for(const WYCHEPROOF_CASE& c : cases) {
		SCOPED_TRACE(c.Name());
		BYTES key = c.Bytes("key"), iv = c.Bytes("iv"), aad = c.Bytes("aad"), msg = c.Bytes("msg");
		BYTES ct = c.Bytes("ct"), tag = c.Bytes("tag");
		std::uint32_t tagLen = static_cast<std::uint32_t>(c.Int("tagSize") / 8);
		BYTES buf = ct;
		buf.insert(buf.end(), tag.begin(), tag.end());
		bool opened = tag.size() == tagLen && OpenCcm(key, iv, aad, buf, tagLen);
		EXPECT_EQ(opened, c.Valid());
		if(c.Valid()) {
			EXPECT_BYTES_EQ(msg, BYTES(buf.begin(), buf.begin() + static_cast<long>(msg.size())));
			BYTES expect = ct;
			expect.insert(expect.end(), tag.begin(), tag.end());
			EXPECT_BYTES_EQ(expect, SealCcm(key, iv, aad, msg, tagLen));
		}
		else {
			// Refused parameters leave the buffer alone; a failed tag check zeroes it.
			BYTES head(buf.begin(), buf.begin() + static_cast<long>(ct.size()));
			EXPECT_TRUE(head == ct || head == BYTES(ct.size(), 0)) << HexString(head);
		}
	}
}

} // namespace
