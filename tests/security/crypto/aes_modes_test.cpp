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

class AesModes : public BothPaths {};
INSTANTIATE_BOTH_PATHS(AesModes);

const char* const kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const char* const kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kPlain = "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
const char* const kIv = "000102030405060708090a0b0c0d0e0f";
const char* const kCounter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

struct SP_CASE {
	const char* name;
	std::uint32_t mode;
	const char* key;
	const char* iv;
	const char* cipher;
};

// NIST SP 800-38A appendix F: F.2 (CBC), F.3.13-F.3.18 (CFB128), F.4 (OFB), F.5 (CTR).
const SP_CASE kSp80038a[] = {
    {"F.2.1 CBC-AES128", kAesCbc, kKey128, kIv,
     "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2 73bed6b8e3c1743b7116e69e22229516 "
     "3ff1caa1681fac09120eca307586e1a7"},
    {"F.2.3 CBC-AES192", kAesCbc, kKey192, kIv,
     "4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a 571b242012fb7ae07fa9baac3df102e0 "
     "08b0e27988598881d920a9e64f5615cd"},
    {"F.2.5 CBC-AES256", kAesCbc, kKey256, kIv,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d 39f23369a9d9bacfa530e26304231461 "
     "b2eb05e2c39be9fcda6c19078c6a9d1b"},
    {"F.3.13 CFB128-AES128", kAesCfb, kKey128, kIv,
     "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b 26751f67a3cbb140b1808cf187a4f4df "
     "c04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {"F.3.15 CFB128-AES192", kAesCfb, kKey192, kIv,
     "cdc80d6fddf18cab34c25909c99a4174 67ce7f7f81173621961a2b70171d3d7a 2e1e8a1dd59b88b1c8e60fed1efac4c9 "
     "c05f9f9ca9834fa042ae8fba584b09ff"},
    {"F.3.17 CFB128-AES256", kAesCfb, kKey256, kIv,
     "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b df10132415e54b92a13ed0a8267ae2f9 "
     "75a385741ab9cef82031623d55b1e471"},
    {"F.4.1 OFB-AES128", kAesOfb, kKey128, kIv,
     "3b3fd92eb72dad20333449f8e83cfb4a 7789508d16918f03f53c52dac54ed825 9740051e9c5fecf64344f7a82260edcc "
     "304c6528f659c77866a510d9c1d6ae5e"},
    {"F.4.3 OFB-AES192", kAesOfb, kKey192, kIv,
     "cdc80d6fddf18cab34c25909c99a4174 fcc28b8d4c63837c09e81700c1100401 8d9a9aeac0f6596f559c6d4daf59a5f2 "
     "6d9f200857ca6c3e9cac524bd9acc92a"},
    {"F.4.5 OFB-AES256", kAesOfb, kKey256, kIv,
     "dc7e84bfda79164b7ecd8486985d3860 4febdc6740d20b3ac88f6ad82a4fb08d 71ab47a086e86eedf39d1c5bba97c408 "
     "0126141d67f37be8538f5a8be740e484"},
    {"F.5.1 CTR-AES128", kAesCtr, kKey128, kCounter,
     "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff 5ae4df3edbd5d35e5b4f09020db03eab "
     "1e031dda2fbe03d1792170a0f3009cee"},
    {"F.5.3 CTR-AES192", kAesCtr, kKey192, kCounter,
     "1abc932417521ca24f2b0459fe7e6e0b 090339ec0aa6faefd5ccc2c6f4ce8e94 1e36b26bd1ebc670d1bd1d665620abf7 "
     "4f78a7f6d29809585a97daec58c6b050"},
    {"F.5.5 CTR-AES256", kAesCtr, kKey256, kCounter,
     "601ec313775789a5b7a7f504bbf3d228 f443e3ca4d62b59aca84e990cacaf5c5 2b0930daa23de94ce87017ba2d84988d "
     "dfc9c58db67aada613c2dd08457941a6"},
};

// Runs `in` through a fresh AES in one call, or in calls of the given block counts.
BYTES RunMode(const SP_CASE& c, bool encrypt, const BYTES& in, std::initializer_list<int> blocks = {})
{
	BYTES key = HexBytes(c.key), iv = HexBytes(c.iv), out(in.size());
	AES aes;
	aes.SetMode(c.mode);
	aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
	aes.SetIV(iv.data(), 16);
	aes.Reset();
	size_t pos = 0;
	for(int b : blocks) {
		EXPECT_TRUE(encrypt ? aes.Encrypt(in.data() + pos, out.data() + pos, 16 * b)
		                    : aes.Decrypt(in.data() + pos, out.data() + pos, 16 * b));
		pos += 16 * b;
	}
	std::uint32_t rest = static_cast<std::uint32_t>(in.size() - pos);
	EXPECT_TRUE(encrypt ? aes.Encrypt(in.data() + pos, out.data() + pos, rest)
	                    : aes.Decrypt(in.data() + pos, out.data() + pos, rest));
	return out;
}

TEST_P(AesModes, Sp80038aVectorsInOneCallAndInBlocks)
{
	const BYTES plain = HexBytes(kPlain);
	for(const SP_CASE& c : kSp80038a) {
		SCOPED_TRACE(c.name);
		const BYTES cipher = HexBytes(c.cipher);
		EXPECT_BYTES_EQ(cipher, RunMode(c, true, plain));
		EXPECT_BYTES_EQ(cipher, RunMode(c, true, plain, {1, 2}));
		EXPECT_BYTES_EQ(plain, RunMode(c, false, cipher));
		EXPECT_BYTES_EQ(plain, RunMode(c, false, cipher, {3}));
	}
}

// Whole blocks in place, lengths up to 40 blocks (the 8-block fast loops and their tails),
// compared with OpenSSL.
TEST_P(AesModes, MatchOpenSslInPlace)
{
	std::mt19937 rng(3800);
	struct M {
		std::uint32_t mode;
		const char* name;
	} modes[] = {{kAesCbc, "cbc"}, {kAesOfb, "ofb"}, {kAesCfb, "cfb"}, {kAesCtr, "ctr"}};
	for(const M& m : modes)
		for(std::uint32_t bits : {128u, 192u, 256u})
			for(int blocks : {1, 7, 8, 9, 17, 40}) {
				SCOPED_TRACE(std::string(m.name) + " " + std::to_string(bits) + " " + std::to_string(blocks));
				BYTES key = RandomBytesFor(rng, bits / 8), iv = RandomBytesFor(rng, 16);
				BYTES plain = RandomBytesFor(rng, 16 * blocks), expect;
				ASSERT_TRUE(OsslAesMode(m.name, true, key, iv, plain, expect));
				AES aes;
				aes.SetMode(m.mode);
				aes.SetKey(key.data(), bits);
				aes.SetIV(iv.data(), 16);
				BYTES buf = plain;
				ASSERT_TRUE(aes.Encrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size())));
				EXPECT_BYTES_EQ(expect, buf);
				AES back;
				back.SetMode(m.mode);
				back.SetKey(key.data(), bits);
				back.SetIV(iv.data(), 16);
				ASSERT_TRUE(back.Decrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size())));
				EXPECT_BYTES_EQ(plain, buf);
			}
}

TEST(AesModesState, CbcChainsAcrossCallsThroughTheIvArea)
{
	const SP_CASE& c = kSp80038a[0];
	BYTES key = HexBytes(c.key), iv = HexBytes(c.iv), plain = HexBytes(kPlain), out(64);
	AES aes;
	aes.SetMode(kAesCbc);
	aes.SetKey(key.data(), 128);
	aes.SetIV(iv.data(), 16);
	ASSERT_TRUE(aes.Encrypt(plain.data(), out.data(), 48));
	std::uint32_t len = 0;
	const std::uint8_t* area = aes.GetIV(&len);
	EXPECT_BYTES_EQ(HexBytes("73bed6b8e3c1743b7116e69e22229516"), BYTES(area, area + 16));
	// A partial block is refused, nothing written.
	BYTES untouched(20, 0xee);
	EXPECT_FALSE(aes.Encrypt(plain.data(), untouched.data(), 20));
	EXPECT_BYTES_EQ(BYTES(20, 0xee), untouched);
}

// OFB and CFB: SetIV alone does not restart a running stream; Reset does.
TEST(AesModesState, FeedbackModesRestartOnlyAfterReset)
{
	for(std::uint32_t mode : {kAesOfb, kAesCfb}) {
		SCOPED_TRACE(mode);
		BYTES key = HexBytes(kKey128), iv = HexBytes(kIv), plain = HexBytes(kPlain);
		AES aes;
		aes.SetMode(mode);
		aes.SetKey(key.data(), 128);
		aes.SetIV(iv.data(), 16);
		BYTES first(32), second(32), third(32);
		aes.Encrypt(plain.data(), first.data(), 32);
		aes.SetIV(iv.data(), 16);
		aes.Encrypt(plain.data() + 32, second.data(), 32);
		const SP_CASE& c = kSp80038a[mode == kAesOfb ? 6 : 3];
		const BYTES cipher = HexBytes(c.cipher);
		EXPECT_BYTES_EQ(BYTES(cipher.begin() + 32, cipher.end()), second) << "continues from the feedback block";
		aes.Reset();
		aes.Encrypt(plain.data(), third.data(), 32);
		EXPECT_BYTES_EQ(first, third) << "starts again from the IV";
	}
}

TEST(AesModesState, CtrCounterWrapsAndPartialCallsUseWholeCounters)
{
	BYTES key = HexBytes(kKey128), zero(48, 0);
	AES aes;
	aes.SetMode(kAesCtr);
	aes.SetKey(key.data(), 128);
	BYTES ones(16, 0xff);
	aes.SetIV(ones.data(), 16);
	BYTES stream(32);
	ASSERT_TRUE(aes.Encrypt(zero.data(), stream.data(), 32));
	BYTES e0(16), block0(16, 0);
	ASSERT_TRUE(aes.EncryptEcb(block0.data(), e0.data(), 16));
	EXPECT_BYTES_EQ(e0, BYTES(stream.begin() + 16, stream.end())) << "ff..ff wraps to 00..00";

	// 20 bytes in one call equal 16 + 4.
	BYTES iv = HexBytes(kCounter), plain = HexBytes(kPlain);
	auto fresh = [&] {
		auto a = std::make_unique<AES>();
		a->SetMode(kAesCtr);
		a->SetKey(key.data(), 128);
		a->SetIV(iv.data(), 16);
		return a;
	};
	BYTES one(20), split(20);
	fresh()->Encrypt(plain.data(), one.data(), 20);
	auto s = fresh();
	s->Encrypt(plain.data(), split.data(), 16);
	s->Encrypt(plain.data() + 16, split.data() + 16, 4);
	EXPECT_BYTES_EQ(one, split);
	// 4 then 16 bytes: the 4 bytes use up the first counter, the 16 take the second.
	BYTES out(20);
	auto t = fresh();
	t->Encrypt(plain.data(), out.data(), 4);
	t->Encrypt(plain.data() + 16, out.data() + 4, 16);
	EXPECT_BYTES_EQ(HexBytes("9806f66b7970fdff8617187bb9fffdff"), BYTES(out.begin() + 4, out.end()));
}

TEST(AesModesState, EcbAndUnknownModesAreRefused)
{
	BYTES key(16, 1), in(16, 2), out(16, 0xcc);
	for(std::uint32_t mode : {0u, kAesEcb, 7u}) {
		AES aes;
		aes.SetMode(mode);
		aes.SetKey(key.data(), 128);
		EXPECT_FALSE(aes.Encrypt(in.data(), out.data(), 16));
		EXPECT_FALSE(aes.Decrypt(in.data(), out.data(), 16));
		EXPECT_BYTES_EQ(BYTES(16, 0xcc), out);
	}
}

TEST(AesModesState, ModeFromName)
{
	struct CASE {
		const char* name;
		std::uint32_t mode;
	} cases[] = {{"cbc,", 2}, {"CBC", 2}, {"Ctr", 5}, {"CCM8", 6}, {"ECB", 1},        {"ofb-x", 3},
	             {"cFb", 4},  {"GCM", 0}, {"CB", 0},  {"", 0},     {"AES-128-CBC", 0}};
	for(const CASE& c : cases)
		EXPECT_EQ(AesModeFromName(c.name), c.mode) << c.name;
	EXPECT_EQ(AesModeFromName(nullptr), 0u);
}

// Wycheproof AES-CBC with PKCS#5 padding: our CBC does no padding, so the test adds it on
// encryption and checks it on decryption, as the key reader and record layer do.
TEST_P(AesModes, WycheproofCbcPkcs5)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("aes_cbc_pkcs5_test.json");
	ASSERT_GT(cases.size(), 200u);
	for(const WYCHEPROOF_CASE& c : cases) {
		SCOPED_TRACE(c.Name());
		BYTES key = c.Bytes("key"), iv = c.Bytes("iv"), msg = c.Bytes("msg"), ct = c.Bytes("ct");
		AES aes;
		aes.SetMode(kAesCbc);
		aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
		aes.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size()));
		if(c.Valid()) {
			BYTES padded = msg;
			const size_t pad = 16 - msg.size() % 16;
			for(size_t i = 0; i < pad; i++)
				padded.push_back(static_cast<std::uint8_t>(pad));
			ASSERT_TRUE(aes.Encrypt(padded.data(), padded.data(), static_cast<std::uint32_t>(padded.size())));
			EXPECT_BYTES_EQ(ct, padded);
			aes.SetIV(iv.data(), 16);
		}
		BYTES plain(ct.size());
		bool ok = aes.Decrypt(ct.data(), plain.data(), static_cast<std::uint32_t>(ct.size())) && !plain.empty();
		if(ok) {
			std::uint8_t pad = plain.back();
			ok = pad >= 1 && pad <= 16 && pad <= plain.size();
			for(size_t i = 0; ok && i < pad; i++)
				ok = plain[plain.size() - 1 - i] == pad;
			if(ok)
				plain.erase(plain.end() - pad, plain.end());
		}
		EXPECT_EQ(ok, c.Valid());
		if(c.Valid()) {
			EXPECT_BYTES_EQ(msg, plain);
		}
	}
}

} // namespace
