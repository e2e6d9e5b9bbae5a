/*
 * Checks AES in CCM mode against published vectors, OpenSSL and Wycheproof, and checks what
 * happens to the output when parameters or tags are refused. Most tests go through SealCcm, which
 * returns ciphertext followed by tag in a new buffer, and OpenCcm, which decrypts such a buffer in
 * place. Both build a fresh AES object through CcmFor, so no state passes from one call to the
 * next. The length given to Encrypt and Decrypt counts the payload alone, and the buffer must hold
 * tagLen more bytes behind it. Random input comes from generators with fixed seeds, so a failure
 * repeats.
 */
#include <memory>
#include <string>
#include <vector>

#include "base/json_tree.h"
#include "security/crypto/aes.h"
#include "tests/security/crypto/openssl_oracle.h"
#include "tests/security/crypto/path_fixture.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

// The suite needs nothing beyond its base. TEST_P bodies run only for an instantiated suite, so
// the macro below has to name this class.
class Ccm : public BothPaths {};
INSTANTIATE_BOTH_PATHS(Ccm);

// Builds an object ready for one message. Setter results are not looked at here: a bad tag or
// nonce length shows up later, when Encrypt or Decrypt answers false, and
// ParametersOutsideTheLimitsWriteNothing relies on that.
std::unique_ptr<AES> CcmFor(const BYTES& key, const BYTES& nonce, const BYTES& aad, std::uint32_t tagLen)
{
	auto aes = std::make_unique<AES>();
	aes->SetMode(kAesCcm);
	// The key length is given in bits, the nonce and associated data lengths in bytes: a 16-byte
	// key passes 128.
	aes->SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
	aes->SetTagLength(tagLen);
	aes->SetNonce(nonce.data(), static_cast<std::uint32_t>(nonce.size()));
	aes->SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
	return aes;
}

// One CCM message through the CIPHER interface: Encrypt writes ciphertext and tag.
BYTES SealCcm(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& plain, std::uint32_t tagLen)
{
	// The buffer has 16 bytes more than the result needs, and resize drops them afterwards: 23
	// bytes of payload with an 8-byte tag allocate 47 and return 31. The 0xaa filler makes a
	// result byte that was left unwritten show up in the comparison.
	BYTES out(plain.size() + tagLen + 16, 0xaa);
	// EXPECT rather than ASSERT, because the fatal form returns without a value and so works only
	// in void functions. After a failure the caller still gets a buffer to compare.
	EXPECT_TRUE(
	    CcmFor(key, nonce, aad, tagLen)->Encrypt(plain.data(), out.data(), static_cast<std::uint32_t>(plain.size())));
	out.resize(plain.size() + tagLen);
	return out;
}

// Decrypts ciphertext||tag in place; the output is the plaintext part of the buffer.
bool OpenCcm(const BYTES& key, const BYTES& nonce, const BYTES& aad, BYTES& buf, std::uint32_t tagLen)
{
	// The size test must come first. The lengths are unsigned, so a 3-byte buffer with an 8-byte
	// tag would otherwise wrap to a huge payload length. The buffer is not shrunk on success, so
	// callers look only at its first size minus tagLen bytes.
	return buf.size() >= tagLen &&
	       CcmFor(key, nonce, aad, tagLen)
	           ->Decrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size() - tagLen));
}

// RFC 3610 section 8, packet vectors 1 to 24: each packet's first 8 or 12 bytes are the
// cleartext header (the associated data), the rest is encrypted; tags of 8 and 10 bytes.
TEST_P(Ccm, Rfc3610PacketVectors)
{
	// Packets 1 to 12 use the first key, 13 to 24 the second.
	const char* const kKeyA = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
	const char* const kKeyB = "d7828d13b2b0bdc325a76236df93cc6b";
	struct PACKET {
		int n;
		const char* key;
		const char* nonce;
		// Number of leading bytes of both input and output that stay in clear.
		size_t header;
		std::uint32_t tagLen;
		const char* input;
		// Header, ciphertext and tag in a row. Packet 1 has 31 input bytes, of which 8 are header,
		// so its output is 8 + 23 + 8 = 39 bytes.
		const char* output;
	} packets[] = {
	    {1, kKeyA, "00000003020100a0a1a2a3a4a5", 8, 8, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e",
	     "0001020304050607588c979a61c663d2f066d0c2c0f989806d5f6b61dac38417e8d12cfdf926e0"},
	    {2, kKeyA, "00000004030201a0a1a2a3a4a5", 8, 8,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
	     "000102030405060772c91a36e135f8cf291ca894085c87e3cc15c439c9e43a3ba091d56e10400916"},
	    {3, kKeyA, "00000005040302a0a1a2a3a4a5", 8, 8,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
	     "000102030405060751b1e5f44a197d1da46b0f8e2d282ae871e838bb64da8596574adaa76fbd9fb0c5"},
	    {4, kKeyA, "00000006050403a0a1a2a3a4a5", 12, 8,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e",
	     "000102030405060708090a0ba28c6865939a9a79faaa5c4c2a9d4a91cdac8c96c861b9c9e61ef1"},
	    {5, kKeyA, "00000007060504a0a1a2a3a4a5", 12, 8,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
	     "000102030405060708090a0bdcf1fb7b5d9e23fb9d4e131253658ad86ebdca3e51e83f077d9c2d93"},
	    {6, kKeyA, "00000008070605a0a1a2a3a4a5", 12, 8,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
	     "000102030405060708090a0b6fc1b011f006568b5171a42d953d469b2570a4bd87405a0443ac91cb94"},
	    {7, kKeyA, "00000009080706a0a1a2a3a4a5", 8, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e",
	     "00010203040506070135d1b2c95f41d5d1d4fec185d166b8094e999dfed96c048c56602c97acbb7490"},
	    {8, kKeyA, "0000000a090807a0a1a2a3a4a5", 8, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
	     "00010203040506077b75399ac0831dd2f0bbd75879a2fd8f6cae6b6cd9b7db24c17b4433f434963f34b4"},
	    {9, kKeyA, "0000000b0a0908a0a1a2a3a4a5", 8, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
	     "000102030405060782531a60cc24945a4b8279181ab5c84df21ce7f9b73f42e197ea9c07e56b5eb17e5f4e"},
	    {10, kKeyA, "0000000c0b0a09a0a1a2a3a4a5", 12, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e",
	     "000102030405060708090a0b07342594157785152b074098330abb141b947b566aa9406b4d999988dd"},
	    {11, kKeyA, "0000000d0c0b0aa0a1a2a3a4a5", 12, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
	     "000102030405060708090a0b676bb20380b0e301e8ab79590a396da78b834934f53aa2e9107a8b6c022c"},
	    {12, kKeyA, "0000000e0d0c0ba0a1a2a3a4a5", 12, 10,
	     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
	     "000102030405060708090a0bc0ffa0d6f05bdb67f24d43a4338d2aa4bed7b20e43cd1aa31662e7ad65d6db"},
	    {13, kKeyB, "00412b4ea9cdbe3c9696766cfa", 8, 8,
	     "0be1a88bace018b108e8cf97d820ea258460e96ad9cf5289054d895ceac47c",
	     "0be1a88bace018b14cb97f86a2a4689a877947ab8091ef5386a6ffbdd080f8e78cf7cb0cddd7b3"},
	    {14, kKeyB, "0033568ef7b2633c9696766cfa", 8, 8,
	     "63018f76dc8a1bcb9020ea6f91bdd85afa0039ba4baff9bfb79c7028949cd0ec",
	     "63018f76dc8a1bcb4ccb1e7ca981befaa0726c55d378061298c85c92814abc33c52ee81d7d77c08a"},
	    {15, kKeyB, "00103fe41336713c9696766cfa", 8, 8,
	     "aa6cfa36cae86b40b916e0eacc1c00d7dcec68ec0b3bbb1a02de8a2d1aa346132e",
	     "aa6cfa36cae86b40b1d23a2220ddc0ac900d9aa03c61fcf4a559a4417767089708a776796edb723506"},
	    {16, kKeyB, "00764c63b8058e3c9696766cfa", 12, 8,
	     "d0d0735c531e1becf049c24412daac5630efa5396f770ce1a66b21f7b2101c",
	     "d0d0735c531e1becf049c24414d253c3967b70609b7cbb7c499160283245269a6f49975bcadeaf"},
	    {17, kKeyB, "00f8b678094e3b3c9696766cfa", 12, 8,
	     "77b60f011c03e1525899bcaee88b6a46c78d63e52eb8c546efb5de6f75e9cc0d",
	     "77b60f011c03e1525899bcae5545ff1a085ee2efbf52b2e04bee1e2336c73e3f762c0c7744fe7e3c"},
	    {18, kKeyB, "00d560912d3f703c9696766cfa", 12, 8,
	     "cd9044d2b71fdb8120ea60c06435acbafb11a82e2f071d7ca4a5ebd93a803ba87f",
	     "cd9044d2b71fdb8120ea60c0009769ecabdf48625594c59251e6035722675e04c847099e5ae0704551"},
	    {19, kKeyB, "0042fff8f1951c3c9696766cfa", 8, 10,
	     "d85bc7e69f944fb88a19b950bcf71a018e5e6701c91787659809d67dbedd18",
	     "d85bc7e69f944fb8bc218daa947427b6db386a99ac1aef23ade0b52939cb6a637cf9bec2408897c6ba"},
	    {20, kKeyB, "00920f40e56cdc3c9696766cfa", 8, 10,
	     "74a0ebc9069f5b371761433c37c5a35fc1f39f406302eb907c6163be38c98437",
	     "74a0ebc9069f5b375810e6fd25874022e80361a478e3e9cf484ab04f447efff6f0a477cc2fc9bf548944"},
	    {21, kKeyB, "0027ca0c7120bc3c9696766cfa", 8, 10,
	     "44a3aa3aae6475caa434a8e58500c6e41530538862d686ea9e81301b5ae4226bfa",
	     "44a3aa3aae6475caf2beed7bc5098e83feb5b31608f8e29c38819a89c8e776f1544d4151a4ed3a8b87b9ce"},
	    {22, kKeyB, "005b8ccbcd9af83c9696766cfa", 12, 10,
	     "ec46bb63b02520c33c49fd70b96b49e21d621741632875db7f6c9243d2d7c2",
	     "ec46bb63b02520c33c49fd7031d750a09da3ed7fddd49a2032aabf17ec8ebf7d22c8088c666be5c197"},
	    {23, kKeyB, "003ebe94044b9a3c9696766cfa", 12, 10,
	     "47a65ac78b3d594227e85e71e2fcfbb880442c731bf95167c8ffd7895e337076",
	     "47a65ac78b3d594227e85e71e882f1dbd38ce3eda7c23f04dd65071eb41342acdf7e00dccec7ae52987d"},
	    {24, kKeyB, "008d493b30ae8b3c9696766cfa", 12, 10,
	     "6e37a6ef546d955d34ab6059abf21c0b02feb88f856df4a37381bce3cc128517d4",
	     "6e37a6ef546d955d34ab6059f32905b88a641b04b9c9ffb58cc390900f3da12ab16dce9e82efa16da62059"},
	};
	for(const PACKET& p : packets) {
		SCOPED_TRACE("packet vector " + std::to_string(p.n));
		BYTES key = HexBytes(p.key), nonce = HexBytes(p.nonce), input = HexBytes(p.input), output = HexBytes(p.output);
		// Input is cut at the header: for packet 4, 12 of the 31 bytes become associated data and
		// 19 are payload.
		BYTES aad(input.begin(), input.begin() + static_cast<long>(p.header));
		BYTES plain(input.begin() + static_cast<long>(p.header), input.end());
		// The expected output repeats the header, which SealCcm does not return, so it is cut off
		// before comparing.
		BYTES sealed(output.begin() + static_cast<long>(p.header), output.end());
		EXPECT_BYTES_EQ(sealed, SealCcm(key, nonce, aad, plain, p.tagLen));
		// This overwrites sealed with plaintext, so the comparison with SealCcm has to come before
		// it. A failure ends the test here, as there would be no plaintext to check.
		ASSERT_TRUE(OpenCcm(key, nonce, aad, sealed, p.tagLen));
		EXPECT_BYTES_EQ(plain, BYTES(sealed.begin(), sealed.begin() + static_cast<long>(plain.size())));
	}
}

// NIST SP 800-38C appendix C examples 1 and 2: a 4-byte tag with a 7-byte nonce, a 6-byte
// tag with an 8-byte nonce and 16 bytes of associated data.
TEST_P(Ccm, Sp80038cExamples)
{
	const char* key38c = "404142434445464748494a4b4c4d4e4f";
	// Associated data is a field of its own here, so out holds just ciphertext and tag: 4 + 4 = 8
	// bytes for C.1 and 16 + 6 = 22 for C.2.
	struct CASE {
		const char* name;
		const char* key;
		const char* nonce;
		const char* aad;
		const char* plain;
		std::uint32_t tagLen;
		const char* out;
	} cases[] = {
	    {"SP 800-38C C.1", key38c, "10111213141516", "0001020304050607", "20212223", 4, "7162015b4dac255d"},
	    {"SP 800-38C C.2", key38c, "1011121314151617", "000102030405060708090a0b0c0d0e0f",
	     "202122232425262728292a2b2c2d2e2f", 6, "d2a1f0e051ea5f62081a7792073d593d1fc64fbfaccd"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		BYTES key = HexBytes(c.key), nonce = HexBytes(c.nonce), aad = HexBytes(c.aad), plain = HexBytes(c.plain);
		BYTES sealed = SealCcm(key, nonce, aad, plain, c.tagLen);
		// This comparison ties the result to the standard. The round trip below starts from our
		// own output and would also pass if both directions shared the same mistake.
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
	// The loops give 7 tag lengths, 7 nonce lengths, 4 associated data lengths and 7 payload
	// lengths, 1,372 combinations in all. Tag lengths go up by 2 because CCM encodes only even
	// ones. CCM puts a 2-byte length before short associated data, so 14 bytes fill one block
	// exactly, 13 leave one byte of padding and 40 reach into a third block.
	for(std::uint32_t tagLen = 4; tagLen <= 16; tagLen += 2)
		for(std::uint32_t nonceLen = 7; nonceLen <= 13; nonceLen++)
			for(size_t aadLen : {0, 13, 14, 40})
				for(size_t len : {0, 1, 15, 16, 17, 64, 129}) {
					SCOPED_TRACE("tag " + std::to_string(tagLen) + " nonce " + std::to_string(nonceLen) + " aad " +
					             std::to_string(aadLen) + " len " + std::to_string(len));
					// The shift gives a key of 16 or 32 bytes.
					BYTES key = RandomBytesFor(rng, 16 << (rng() % 2)), nonce = RandomBytesFor(rng, nonceLen);
					BYTES aad = RandomBytesFor(rng, aadLen), plain = RandomBytesFor(rng, len), ct, tag;
					ASSERT_TRUE(OsslCcmSeal(key, nonce, aad, plain, tagLen, ct, tag));
					// The oracle returns the tag separately, while SealCcm returns it behind the
					// ciphertext, so the two are joined first.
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
		// Makes room for the tag behind the payload: 308 or 316 bytes. The length passed below
		// stays 300.
		buf.resize(plain.size() + tagLen);
		// One object serves both directions, unlike in the helpers. No setter is called between
		// Encrypt and Decrypt, so key, nonce, associated data and tag length must all outlast a
		// message.
		auto aes = CcmFor(key, nonce, aad, tagLen);
		ASSERT_TRUE(aes->Encrypt(buf.data(), buf.data(), 300));
		// SealCcm works from a separate source buffer, so equality shows that overwriting the
		// input while encrypting does not disturb the result.
		EXPECT_BYTES_EQ(SealCcm(key, nonce, aad, plain, tagLen), buf);
		ASSERT_TRUE(aes->Decrypt(buf.data(), buf.data(), 300)) << "same object, next record";
		EXPECT_BYTES_EQ(plain, BYTES(buf.begin(), buf.begin() + 300));
	}
}

// Refusal happens before any output is written. This differs from a failed tag check, which zeroes
// the payload.
TEST_P(Ccm, ParametersOutsideTheLimitsWriteNothing)
{
	BYTES key(16, 1), plain(20, 2);
	// Tag lengths must be even and from 4 to 16, nonces from 7 to 13 bytes. The cases take an odd
	// tag, tags beyond either end, and the nonce lengths just outside the range.
	struct CASE {
		const char* name;
		std::uint32_t tagLen;
		size_t nonceLen;
	} cases[] = {{"tag 5", 5, 12}, {"tag 18", 18, 12}, {"tag 0", 0, 12},
	             {"tag 2", 2, 12}, {"nonce 6", 8, 6},  {"nonce 14", 8, 14}};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		auto aes = CcmFor(key, BYTES(c.nonceLen, 3), {}, c.tagLen);
		// The 64 bytes exceed the payload plus the longest tag tried, 20 + 18. Both calls run
		// before the one comparison, so a stray write by either of them breaks the pattern.
		BYTES out(64, 0x5a);
		EXPECT_FALSE(aes->Encrypt(plain.data(), out.data(), 20));
		EXPECT_FALSE(aes->Decrypt(out.data(), out.data(), 20));
		EXPECT_BYTES_EQ(BYTES(64, 0x5a), out);
	}
	// Payloads of 65536 bytes or more do not fit the 2-byte length of a 13-byte nonce.
	BYTES big(65536 + 16), nonce(13, 1);
	AES aes;
	std::uint32_t outLen = 0;
	// CCM has 15 minus the nonce length bytes for the payload length. A 13-byte nonce leaves 2,
	// which count up to 65535, so 65536 is the first length too large.
	EXPECT_FALSE(aes.EncryptCcm(big.data(), 65536, nullptr, 0, nonce.data(), 13, big.data(), &outLen, 8));
}

// A flipped bit anywhere (ciphertext, tag, associated data) fails and leaves the output
// zero; an authentic empty payload is accepted (RFC 3610 allows l(m) = 0).
TEST_P(Ccm, ForgeriesReleaseNoPlaintext)
{
	std::mt19937 rng(38);
	BYTES key = RandomBytesFor(rng, 16), nonce = RandomBytesFor(rng, 12), aad = RandomBytesFor(rng, 13);
	BYTES plain = RandomBytesFor(rng, 33);
	// Kept const so that each round damages a fresh copy. It is 33 bytes of ciphertext and 8 of
	// tag.
	const BYTES sealed = SealCcm(key, nonce, aad, plain, 8);
	// A step of 7 is shorter than a byte, so every byte gets at least one flip, and the bit
	// position within the byte shifts from round to round. The 54 bytes take 62 rounds instead of
	// 432.
	for(size_t bit = 0; bit < (sealed.size() + aad.size()) * 8; bit += 7) {
		BYTES buf = sealed, a = aad;
		size_t byte = bit / 8;
		// Bit numbers run through the sealed message first, then on into the associated data. Bit
		// 329 is in byte 41, just past the 41 sealed bytes, so it flips bit 1 of the first
		// associated byte.
		if(byte < buf.size())
			buf[byte] ^= std::uint8_t(1 << bit % 8);
		else
			a[byte - buf.size()] ^= std::uint8_t(1 << bit % 8);
		SCOPED_TRACE("bit " + std::to_string(bit));
		EXPECT_FALSE(OpenCcm(key, nonce, a, buf, 8));
		// Only the 33 payload bytes have to be zero; the tag bytes behind them are not checked.
		EXPECT_BYTES_EQ(BYTES(33, 0), BYTES(buf.begin(), buf.begin() + 33));
	}
	// With no payload the result is the 8-byte tag alone, so the flip of empty[0] below damages
	// the tag.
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
	// Without this, a missing or cut-off vector file could leave the loop with little or nothing
	// to check and the test would still pass.
	ASSERT_GT(cases.size(), 500u);
	for(const WYCHEPROOF_CASE& c : cases) {
		SCOPED_TRACE(c.Name());
		BYTES key = c.Bytes("key"), iv = c.Bytes("iv"), aad = c.Bytes("aad"), msg = c.Bytes("msg");
		BYTES ct = c.Bytes("ct"), tag = c.Bytes("tag");
		// The vector file gives the tag size in bits: 128 becomes 16 bytes.
		std::uint32_t tagLen = static_cast<std::uint32_t>(c.Int("tagSize") / 8);
		BYTES buf = ct;
		buf.insert(buf.end(), tag.begin(), tag.end());
		// OpenCcm finds the tag by counting tagLen bytes back from the end. A tag of another
		// length would move that border into the ciphertext, so such a case counts as refused
		// without being tried.
		bool opened = tag.size() == tagLen && OpenCcm(key, iv, aad, buf, tagLen);
		EXPECT_EQ(opened, c.Valid());
		if(c.Valid()) {
			EXPECT_BYTES_EQ(msg, BYTES(buf.begin(), buf.begin() + static_cast<long>(msg.size())));
			BYTES expect = ct;
			expect.insert(expect.end(), tag.begin(), tag.end());
			// CCM uses no randomness, so sealing the same input has to give the vector's exact
			// bytes.
			EXPECT_BYTES_EQ(expect, SealCcm(key, iv, aad, msg, tagLen));
		}
		else {
			// Refused parameters leave the buffer alone; a failed tag check zeroes it.
			BYTES head(buf.begin(), buf.begin() + static_cast<long>(ct.size()));
			// For an empty ciphertext this holds by itself.
			EXPECT_TRUE(head == ct || head == BYTES(ct.size(), 0)) << HexString(head);
		}
	}
}

} // namespace
