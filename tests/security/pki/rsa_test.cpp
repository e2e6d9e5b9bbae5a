// RSA signatures and decryption: the Wycheproof vectors.

#include "security/pki/rsa.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "security/crypto/sha256.h"
#include "security/pki/rsa_key.h"
#include "tests/support/wycheproof.h"

namespace {

std::string Str(const std::vector<std::uint8_t>& v)
{
	return std::string(v.begin(), v.end());
}

std::string Sha256Of(std::string_view data)
{
	std::uint8_t d[kSha256Len];
	Sha256(d, data.data(), static_cast<std::uint32_t>(data.size()));
	return std::string(reinterpret_cast<char*>(d), kSha256Len);
}

std::uint32_t ExponentOf(const std::string& hexBytes)
{
	std::uint32_t e = 0;
	for(unsigned char c : hexBytes)
		e = e << 8 | c;
	return e;
}

// Hexadecimal of a big-endian number without its leading zero bytes.
std::string Minimal(std::string_view bytes)
{
	std::size_t first = bytes.find_first_not_of('\0');
	return ToHex(first == std::string_view::npos ? std::string_view() : bytes.substr(first));
}

} // namespace

TEST(Rsa, WycheproofPkcs1Signatures)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("rsa_signature_2048_sha256_test.json");
	ASSERT_GT(cases.size(), 200u);
	for(const auto& c : cases) {
		SCOPED_TRACE(c.Name());
		std::string n = FromHexLenient(c.group["publicKey"]["modulus"].get<std::string>());
		std::uint32_t e = ExponentOf(FromHexLenient(c.group["publicKey"]["publicExponent"].get<std::string>()));
		bool ok = RsaPkcs1Verify(n, e, RSA_HASH::kSha256, Sha256Of(Str(c.Bytes("msg"))), Str(c.Bytes("sig")));
		// "acceptable" cases leave out the NULL parameters of the DigestInfo; the whole
		// encoding is compared, so they are refused as well.
		EXPECT_EQ(ok, c.Valid());
	}
}

// The DigestInfo of each digest is the fixed prefix RFC 8017 section 9.2 (note 1) lists,
// followed by the digest.
TEST(Rsa, DigestInfoPrefixes)
{
	const struct {
		RSA_HASH hash;
		std::size_t len;
		const char* prefix;
	} rows[] = {
	    {RSA_HASH::kSha1, 20, "3021300906052b0e03021a05000414"},
	    {RSA_HASH::kSha256, 32, "3031300d060960864801650304020105000420"},
	    {RSA_HASH::kSha384, 48, "3041300d060960864801650304020205000430"},
	    {RSA_HASH::kSha512, 64, "3051300d060960864801650304020305000440"},
	};
	for(const auto& r : rows) {
		SCOPED_TRACE(r.prefix);
		std::string digest(r.len, '\xA5');
		EXPECT_EQ(ToHex(RsaDigestInfo(r.hash, digest)), r.prefix + ToHex(digest));
	}
}

TEST(Rsa, WycheproofPss)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("rsa_pss_2048_sha256_mgf1_32_test.json");
	ASSERT_GT(cases.size(), 50u);
	for(const auto& c : cases) {
		SCOPED_TRACE(c.Name());
		std::string n = FromHexLenient(c.group["publicKey"]["modulus"].get<std::string>());
		std::uint32_t e = ExponentOf(FromHexLenient(c.group["publicKey"]["publicExponent"].get<std::string>()));
		std::size_t saltLen = static_cast<std::size_t>(c.Int("sLen"));
		bool ok = RsaPssVerifySha256(n, e, Sha256Of(Str(c.Bytes("msg"))), Str(c.Bytes("sig")), saltLen);
		EXPECT_EQ(ok, c.Valid());
	}
}

// The decryption vectors also load every group's key from its PKCS #8 PEM form and check
// it against the JSON fields.
TEST(Rsa, WycheproofPkcs1Decryption)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("rsa_pkcs1_2048_test.json");
	ASSERT_GT(cases.size(), 50u);
	for(const auto& c : cases) {
		SCOPED_TRACE(c.Name());
		RSA_PRIVATE_KEY key;
		ASSERT_TRUE(key.LoadPem(c.group["privateKeyPem"].get<std::string>(), nullptr));
		EXPECT_EQ(Minimal(key.n), Minimal(FromHexLenient(c.group["privateKey"]["modulus"].get<std::string>())));
		EXPECT_EQ(Minimal(key.qinv), Minimal(FromHexLenient(c.group["privateKey"]["coefficient"].get<std::string>())));
		std::string plain;
		bool ok = RsaPkcs1Decrypt(key, Str(c.Bytes("ct")), plain);
		EXPECT_EQ(ok, c.Valid());
		if(c.Valid()) {
			EXPECT_EQ(ToHex(plain), ToHex(Str(c.Bytes("msg"))));
		}
	}
}
