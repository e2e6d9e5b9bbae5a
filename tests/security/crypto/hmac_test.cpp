/*
 * Checks the one-shot HMAC functions for MD5, SHA-1 and SHA-256 against RFC vectors, OpenSSL and
 * Wycheproof. They share one signature, so tables of function pointers with output lengths drive
 * the tests. Each MAC is computed at full length, and a shorter expected tag is compared with its
 * leading bytes. The random test uses a fixed seed, so a failing key length fails again on the
 * next run.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "base/json_tree.h"
#include "security/crypto/const_time.h"
#include "security/crypto/hmac.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

using HMAC_FN = void (*)(std::uint8_t*, const void*, std::uint32_t, const void*, std::uint32_t);

// Takes key before message, while fn wants message before key. Both are plain pointer and length
// pairs, so swapping them would compile and just give wrong tags. len must be the full output size
// of fn, since the buffer is allocated with exactly that many bytes.
std::vector<std::uint8_t> Mac(HMAC_FN fn, size_t len, const std::vector<std::uint8_t>& key, const std::string& msg)
{
	std::vector<std::uint8_t> out(len);
	fn(out.data(), msg.data(), static_cast<std::uint32_t>(msg.size()), key.data(),
	   static_cast<std::uint32_t>(key.size()));
	return out;
}

std::vector<std::uint8_t> Repeat(std::uint8_t b, size_t n)
{
	// The vector constructor takes the count first, the reverse of this function's parameters.
	// Parentheses matter: braces would ask for a list of two elements.
	return std::vector<std::uint8_t>(n, b);
}

// Gives the bytes 1, 2, 3 and so on, starting at 1 and not 0: Counting(25) runs from 0x01 to 0x19,
// the key of test case 4 in both RFCs.
std::vector<std::uint8_t> Counting(size_t n)
{
	std::vector<std::uint8_t> v(n);
	for(size_t i = 0; i < n; i++)
		v[i] = static_cast<std::uint8_t>(i + 1);
	return v;
}

// RFC 2202 (HMAC-MD5, HMAC-SHA1) and RFC 4231 (HMAC-SHA256) test cases; case 5 of each
// compares a truncated tag, cases 6 and 7 hash a key longer than the block first.
TEST(Hmac, RfcTestCases)
{
	const std::string dd(50, '\xdd'), cd(50, '\xcd');
	const std::string big1 = "Test Using Larger Than Block-Size Key - Hash Key First";
	const std::string big2 = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
	const std::string big3 = "This is a test using a larger than block-size key and a larger than block-size "
	                         "data. The key needs to be hashed before being used by the HMAC algorithm.";
	const std::vector<std::uint8_t> jefe = {'J', 'e', 'f', 'e'};
	struct CASE {
		const char* name;
		HMAC_FN fn;
		// Full output size of fn, even where the tag in the same row is shorter.
		size_t len;
		std::vector<std::uint8_t> key;
		std::string msg;
		const char* tag; // compared over its own length
	} cases[] = {
	    {"RFC 2202 MD5 1", HmacMd5, 16, Repeat(0x0b, 16), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
	    {"RFC 2202 MD5 2", HmacMd5, 16, jefe, "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
	    {"RFC 2202 MD5 3", HmacMd5, 16, Repeat(0xaa, 16), dd, "56be34521d144c88dbb8c733f0e8b3f6"},
	    {"RFC 2202 MD5 4", HmacMd5, 16, Counting(25), cd, "697eaf0aca3a3aea3a75164746ffaa79"},
	    {"RFC 2202 MD5 5", HmacMd5, 16, Repeat(0x0c, 16), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
	    {"RFC 2202 MD5 6", HmacMd5, 16, Repeat(0xaa, 80), big1, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
	    {"RFC 2202 MD5 7", HmacMd5, 16, Repeat(0xaa, 80), big2, "6f630fad67cda0ee1fb1f562db3aa53e"},
	    {"RFC 2202 SHA1 1", HmacSha1, 20, Repeat(0x0b, 20), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
	    {"RFC 2202 SHA1 2", HmacSha1, 20, jefe, "what do ya want for nothing?",
	     "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
	    {"RFC 2202 SHA1 3", HmacSha1, 20, Repeat(0xaa, 20), dd, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
	    {"RFC 2202 SHA1 4", HmacSha1, 20, Counting(25), cd, "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
	    {"RFC 2202 SHA1 5", HmacSha1, 20, Repeat(0x0c, 20), "Test With Truncation",
	     "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
	    {"RFC 2202 SHA1 6", HmacSha1, 20, Repeat(0xaa, 80), big1, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
	    {"RFC 2202 SHA1 7", HmacSha1, 20, Repeat(0xaa, 80), big2, "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
	    {"RFC 4231 1", HmacSha256, 32, Repeat(0x0b, 20), "Hi There",
	     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
	    {"RFC 4231 2", HmacSha256, 32, jefe, "what do ya want for nothing?",
	     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
	    {"RFC 4231 3", HmacSha256, 32, Repeat(0xaa, 20), dd,
	     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
	    {"RFC 4231 4", HmacSha256, 32, Counting(25), cd,
	     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
	    {"RFC 4231 5", HmacSha256, 32, Repeat(0x0c, 20), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
	    {"RFC 4231 6", HmacSha256, 32, Repeat(0xaa, 131), big1,
	     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
	    {"RFC 4231 7", HmacSha256, 32, Repeat(0xaa, 131), big3,
	     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::uint8_t> expect = HexBytes(c.tag);
		std::vector<std::uint8_t> got = Mac(c.fn, c.len, c.key, c.msg);
		// Cuts the MAC to the length of the expected tag. In this table that changes just "RFC
		// 4231 5", where the first 16 of 32 bytes are compared; the MD5 and SHA-1 rows carry full
		// tags.
		got.resize(expect.size());
		EXPECT_BYTES_EQ(expect, got);
	}
}

// Key lengths 0 to 130 cover a short key, exactly one block (used as it is) and 65 bytes
// and more (hashed first); compared with OpenSSL's HMAC.
TEST(Hmac, MatchesOpenSslAroundTheBlockSize)
{
	// fn and md must name the same hash, and len must be its digest size, because OpenSSL writes
	// that many bytes into a buffer of len.
	struct ALGO {
		HMAC_FN fn;
		size_t len;
		const EVP_MD* md;
	} algos[] = {{HmacMd5, 16, EVP_md5()}, {HmacSha1, 20, EVP_sha1()}, {HmacSha256, 32, EVP_sha256()}};
	std::mt19937 rng(2104);
	for(const ALGO& a : algos)
		for(size_t keyLen = 0; keyLen <= 130; keyLen++) {
			// The first round has an empty key, for which data() may be a null pointer with length
			// 0.
			std::vector<std::uint8_t> key(keyLen);
			for(auto& b : key)
				b = static_cast<std::uint8_t>(rng());
			// Message lengths run from 0 to 199 bytes, so from an empty message to more than three
			// 64-byte blocks.
			std::string msg(rng() % 200, '\0');
			for(char& c : msg)
				c = static_cast<char>(rng());
			std::vector<std::uint8_t> expect(a.len);
			unsigned outLen = 0;
			// OpenSSL takes the key before the message, the opposite of the functions under test.
			HMAC(a.md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
			     msg.size(), expect.data(), &outLen);
			SCOPED_TRACE("key length " + std::to_string(keyLen));
			EXPECT_BYTES_EQ(expect, Mac(a.fn, a.len, key, msg));
		}
}

// Every Wycheproof HMAC vector: valid tags (full or truncated) must match; invalid ones
// (modified tags) must be told apart by the constant-time comparison a caller would use.
TEST(Hmac, Wycheproof)
{
	struct FILE_ {
		const char* name;
		HMAC_FN fn;
		size_t len;
	} files[] = {{"hmac_sha1_test.json", HmacSha1, 20}, {"hmac_sha256_test.json", HmacSha256, 32}};
	for(const FILE_& f : files) {
		std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof(f.name);
		// A file that yields few or no vectors must fail here, as the loop would otherwise pass
		// without testing anything.
		ASSERT_GT(cases.size(), 100u) << f.name;
		for(const WYCHEPROOF_CASE& c : cases) {
			SCOPED_TRACE(std::string(f.name) + " " + c.Name());
			std::vector<std::uint8_t> key = c.Bytes("key"), msg = c.Bytes("msg"), tag = c.Bytes("tag");
			// The comparison below reads tag.size() bytes from mac, so a tag longer than the MAC
			// would run past its end. The assertion stops the test before that.
			ASSERT_LE(tag.size(), f.len);
			std::vector<std::uint8_t> mac(f.len);
			f.fn(mac.data(), msg.data(), static_cast<std::uint32_t>(msg.size()), key.data(),
			     static_cast<std::uint32_t>(key.size()));
			// tagSize is in bits: 128 goes with a 16-byte tag. A tag of another length is a
			// mismatch at once, and && then skips the comparison; otherwise the leading bytes of
			// the MAC are compared.
			bool match = static_cast<size_t>(c.Int("tagSize")) == tag.size() * 8 &&
			             CtMemEqual(mac.data(), tag.data(), tag.size());
			// Works in both directions: a valid vector that does not match fails, and so does an
			// invalid one that does.
			EXPECT_EQ(match, c.Valid());
		}
	}
}

} // namespace
