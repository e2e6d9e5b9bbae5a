// RSA signatures and decryption: the Wycheproof vectors.

#include "base/json_tree.h"
#include "security/pki/rsa.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <random>

#include <gtest/gtest.h>

#include "tests/security/crypto/path_fixture.h"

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

// Each of these runs on the fastest path (AVX-512 IFMA where present), on MULX/ADX (where
// present) and on the portable one.
enum class RSA_PATH { kFastest, kMulxAdx, kPortable };

class RsaPaths : public ::testing::TestWithParam<RSA_PATH> {
protected:
	void SetUp() override
	{
		ForcePortableCrypto(GetParam() == RSA_PATH::kPortable);
		ForgoAvx512(GetParam() == RSA_PATH::kMulxAdx);
	}
	void TearDown() override
	{
		ForcePortableCrypto(false);
		ForgoAvx512(false);
	}
};
INSTANTIATE_TEST_SUITE_P(Path, RsaPaths, ::testing::Values(RSA_PATH::kFastest, RSA_PATH::kMulxAdx, RSA_PATH::kPortable),
                         [](const auto& info) {
	                         switch(info.param) {
	                         case RSA_PATH::kFastest: return "Native";
	                         case RSA_PATH::kMulxAdx: return "MulxAdx";
	                         default: return "Portable";
	                         }
                         });

TEST_P(RsaPaths, WycheproofPkcs1Signatures)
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

TEST_P(RsaPaths, WycheproofPss)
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
TEST_P(RsaPaths, WycheproofPkcs1Decryption)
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

namespace {

// A fresh OpenSSL key of `bits` bits in both libraries.
struct KEY_PAIR {
	EVP_PKEY* theirs = nullptr;
	RSA_PRIVATE_KEY ours;
	~KEY_PAIR() { EVP_PKEY_free(theirs); }
};

bool MakeKeyPair(KEY_PAIR& pair, int bits)
{
	EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
	bool made = EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 &&
	            EVP_PKEY_keygen(ctx, &pair.theirs) > 0;
	EVP_PKEY_CTX_free(ctx);
	if(!made)
		return false;
	unsigned char* der = nullptr;
	int len = i2d_PrivateKey(pair.theirs, &der);
	bool loaded = len > 0 && pair.ours.LoadDer(std::string_view(reinterpret_cast<char*>(der), len));
	OPENSSL_free(der);
	return loaded;
}

// OpenSSL's raw private operation (no padding).
std::string TheirPrivateOp(EVP_PKEY* key, const std::string& in)
{
	EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
	std::string out(in.size(), '\0');
	std::size_t len = out.size();
	bool ok = EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) > 0 &&
	          EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
	                           reinterpret_cast<const unsigned char*>(in.data()), in.size()) > 0;
	EVP_PKEY_CTX_free(ctx);
	return ok ? out.substr(0, len) : std::string();
}

} // namespace

// The constant-time private operation against OpenSSL: primes of 12, 16 and 24 limbs (the
// generic and the fixed-size kernels), with the CRT values and with d alone, at the ends
// of the input range (0, 1, n - 1, all-ones limbs below n) and on random inputs.
TEST_P(RsaPaths, RawPrivateOperationAgainstOpenssl)
{
	std::mt19937 rng(3);
	for(int bits : {1536, 2048, 3072}) {
		KEY_PAIR pair;
		ASSERT_TRUE(MakeKeyPair(pair, bits));
		RSA_PRIVATE_KEY withoutCrt = pair.ours;
		withoutCrt.dp.clear();
		withoutCrt.dq.clear();
		withoutCrt.qinv.clear();
		const std::size_t k = pair.ours.ModulusBytes();
		std::string nMinus1 = pair.ours.n.substr(pair.ours.n.size() - k);
		nMinus1.back() = static_cast<char>(nMinus1.back() - 1); // n is odd
		std::string ones(k, '\xFF');
		ones[0] = static_cast<char>(static_cast<unsigned char>(nMinus1[0]) - 1);
		std::vector<std::string> inputs = {std::string(k, '\0'), std::string(k - 1, '\0') + '\x01', nMinus1, ones};
		for(int r = 0; r < 2; ++r) {
			std::string x(k, '\0');
			for(std::size_t i = 1; i < k; ++i)
				x[i] = static_cast<char>(rng());
			inputs.push_back(x);
		}
		for(const std::string& in : inputs) {
			SCOPED_TRACE(::testing::Message() << bits << " bits, input " << ToHex(in.substr(0, 8)));
			std::string expected = TheirPrivateOp(pair.theirs, in);
			ASSERT_EQ(expected.size(), k);
			EXPECT_EQ(ToHex(RsaPrivateOp(pair.ours, in)), ToHex(expected)) << "CRT";
			EXPECT_EQ(ToHex(RsaPrivateOp(withoutCrt, in)), ToHex(expected)) << "d alone";
		}
	}
}
