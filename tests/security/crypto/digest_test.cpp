#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "security/crypto/cpu_features.h"
#include "security/crypto/hmac.h"
#include "security/crypto/md5.h"
#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"
#include "security/crypto/sha512.h"
#include "security/crypto/sha512_impl.h"
#include "tests/support/test_hex.h"

namespace {

// One digest behind a common face, so one table drives them all.
struct ALGO {
	const char* name;
	size_t len;
	void (*oneShot)(std::uint8_t*, const void*, std::uint32_t);
	// Hashes `data` in the given pieces; `copyAt` >= 0 finishes a copy of the context after
	// that many pieces and checks the original still continues.
	std::vector<std::uint8_t> (*pieces)(const std::string& data, const std::vector<size_t>& cuts);
	const EVP_MD* (*openssl)();
};

template <class CTX, void (*Init)(CTX&), void (*Upd)(CTX&, const void*, std::uint32_t),
          void (*Fin)(CTX&, std::uint8_t*), size_t kLen>
std::vector<std::uint8_t> InPieces(const std::string& data, const std::vector<size_t>& cuts)
{
	CTX ctx;
	Init(ctx);
	size_t pos = 0;
	for(size_t cut : cuts) {
		Upd(ctx, data.data() + pos, static_cast<std::uint32_t>(cut));
		pos += cut;
		// Finishing a copy must leave the running context able to take more data.
		CTX copy = ctx;
		std::uint8_t scratch[kLen];
		Fin(copy, scratch);
	}
	Upd(ctx, data.data() + pos, static_cast<std::uint32_t>(data.size() - pos));
	std::vector<std::uint8_t> out(kLen);
	Fin(ctx, out.data());
	return out;
}

const ALGO kAlgos[] = {
    {"MD5", kMd5Len, Md5, InPieces<MD5_STATE, Md5Init, Md5Update, Md5Final, kMd5Len>, EVP_md5},
    {"SHA-1", kSha1Len, Sha1, InPieces<SHA1_STATE, Sha1Init, Sha1Update, Sha1Final, kSha1Len>, EVP_sha1},
    {"SHA-256", kSha256Len, Sha256, InPieces<SHA256_STATE, Sha256Init, Sha256Update, Sha256Final, kSha256Len>,
     EVP_sha256},
    {"SHA-384", kSha384Len, Sha384, InPieces<SHA384_STATE, Sha384Init, Sha384Update, Sha384Final, kSha384Len>,
     EVP_sha384},
    {"SHA-512", kSha512Len, Sha512, InPieces<SHA512_STATE, Sha512Init, Sha512Update, Sha512Final, kSha512Len>,
     EVP_sha512},
};

const ALGO& Algo(const std::string& name)
{
	for(const ALGO& a : kAlgos)
		if(name == a.name)
			return a;
	throw std::logic_error("no such digest");
}

std::vector<std::uint8_t> OneShot(const ALGO& a, const std::string& data)
{
	std::vector<std::uint8_t> out(a.len);
	a.oneShot(out.data(), data.data(), static_cast<std::uint32_t>(data.size()));
	return out;
}

// Runs a test body on the portable path and, where the processor has one, the fast path.
class DigestPaths : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override { ForcePortableCrypto(GetParam()); }
	void TearDown() override { ForcePortableCrypto(false); }
};

INSTANTIATE_TEST_SUITE_P(Path, DigestPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Native"; });

// RFC 1321 appendix A.5; FIPS 180-4 examples (the "abc", two-block and million-a
// messages, as published with the standard) and the empty message.
TEST_P(DigestPaths, KnownAnswers)
{
	const std::string million(1'000'000, 'a');
	const std::string alpha448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
	const std::string alpha896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
	                             "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
	struct CASE {
		const char* algo;
		std::string msg;
		const char* digest;
	} cases[] = {
	    {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
	    {"MD5", "a", "0cc175b9c0f1b6a831c399e269772661"},
	    {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
	    {"MD5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
	    {"MD5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
	    {"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
	    {"MD5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
	     "57edf4a22be3c955ac49da2e2107b67a"},
	    {"SHA-1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
	    {"SHA-1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
	    {"SHA-1", alpha448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
	    {"SHA-1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
	    {"SHA-256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
	    {"SHA-256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
	    {"SHA-256", alpha448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
	    {"SHA-256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
	    {"SHA-384", "",
	     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
	    {"SHA-384", "abc",
	     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
	    {"SHA-384", alpha896,
	     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
	    {"SHA-384", million,
	     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
	    {"SHA-512", "",
	     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
	     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
	    {"SHA-512", "abc",
	     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
	     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
	    {"SHA-512", alpha896,
	     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
	     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
	    {"SHA-512", million,
	     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
	     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(std::string(c.algo) + " of " + std::to_string(c.msg.size()) + " bytes");
		const ALGO& a = Algo(c.algo);
		EXPECT_BYTES_EQ(HexBytes(c.digest), OneShot(a, c.msg));
		// The same message in uneven pieces, with empty ones among them.
		if(c.msg.size() >= 130) {
			EXPECT_BYTES_EQ(HexBytes(c.digest), a.pieces(c.msg, {0, 1, 63, 0, 64, 1}));
		}
	}
}

// Message lengths around the padding boundaries (55, 56, 63, 64 bytes; 111, 112, 127, 128
// for SHA-384/512...) and pieces of every size, each compared with OpenSSL.
TEST_P(DigestPaths, MatchOpenSslAtEveryLengthAndSplit)
{
	std::mt19937 rng(1321);
	std::string data(300, '\0');
	for(char& c : data)
		c = static_cast<char>(rng());
	for(const ALGO& a : kAlgos) {
		for(size_t len = 0; len <= data.size(); len++) {
			SCOPED_TRACE(std::string(a.name) + " length " + std::to_string(len));
			std::string msg = data.substr(0, len);
			std::vector<std::uint8_t> expect(EVP_MAX_MD_SIZE);
			unsigned outLen = 0;
			ASSERT_EQ(1, EVP_Digest(msg.data(), msg.size(), expect.data(), &outLen, a.openssl(), nullptr));
			expect.resize(outLen);
			EXPECT_BYTES_EQ(expect, OneShot(a, msg));
			std::vector<size_t> cuts;
			for(size_t left = len; left > 0;) {
				size_t cut = rng() % (left + 1);
				cuts.push_back(cut);
				left -= cut;
			}
			EXPECT_BYTES_EQ(expect, a.pieces(msg, cuts));
		}
	}
}

// The SHA-256 fast path must agree with the portable compression on random blocks, and the
// selection must follow the processor and the test switch.
TEST(Sha256Dispatch, FastPathMatchesPortableAndIsChosenWhenPresent)
{
	ForcePortableCrypto(false);
	EXPECT_EQ(UseShaNi(), CpuHasShaNi());
	ForcePortableCrypto(true);
	EXPECT_FALSE(UseShaNi());
	ForcePortableCrypto(false);
	if(!CpuHasShaNi())
		GTEST_SKIP() << "the processor has no SHA extensions";
	std::mt19937 rng(180);
	for(std::uint32_t blocks = 1; blocks <= 5; blocks++) {
		std::vector<std::uint8_t> data(64 * blocks);
		for(auto& b : data)
			b = static_cast<std::uint8_t>(rng());
		std::uint32_t a[8], b[8];
		for(int i = 0; i < 8; i++)
			a[i] = b[i] = static_cast<std::uint32_t>(rng());
		Sha256BlocksPortable(a, data.data(), blocks);
		Sha256BlocksShaNi(b, data.data(), blocks);
		EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << blocks << " blocks";
	}
}

} // namespace

namespace {

// Empty input given as a null pointer (as callers with an empty buffer do), also in the
// middle of a message, changes nothing.
TEST(Digest, NullEmptyPiecesAreHarmless)
{
	SHA256_STATE a, b;
	Sha256Init(a);
	Sha256Init(b);
	Sha256Update(a, "abc", 3);
	Sha256Update(a, nullptr, 0);
	Sha256Update(b, "abc", 3);
	std::uint8_t x[32], y[32];
	Sha256Final(a, x);
	Sha256Final(b, y);
	EXPECT_EQ(0, std::memcmp(x, y, 32));
	std::uint8_t mac[32];
	HmacSha256(mac, nullptr, 0, nullptr, 0); // RFC 2104 with an empty key and message
	EXPECT_BYTES_EQ(HexBytes("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"),
	                std::vector<std::uint8_t>(mac, mac + 32));
}

} // namespace

// The SHA-512 AVX2 compression (two blocks' schedules at once, a lone block at the end)
// must agree with the portable one for every block count around the pairing, and the
// selection must follow the processor and the test switch.
TEST(Sha512Dispatch, Avx2PathMatchesPortableAtEveryBlockCount)
{
	const bool fast = CpuHasAvx2() && CpuHasMulxAdx();
	std::mt19937 rng(512);
	std::vector<std::uint8_t> data(128 * 9);
	for(auto& b : data)
		b = static_cast<std::uint8_t>(rng());
	std::uint64_t start[8];
	for(auto& w : start)
		w = (std::uint64_t(rng()) << 32) | rng();
	for(std::uint32_t blocks = 0; blocks <= 9; blocks++) {
		SCOPED_TRACE(std::to_string(blocks) + " blocks");
		std::uint64_t portable[8], chosen[8], forced[8];
		std::memcpy(portable, start, sizeof start);
		std::memcpy(chosen, start, sizeof start);
		std::memcpy(forced, start, sizeof start);
		sha512_detail::Sha512BlocksPortable(portable, data.data(), blocks);
		Sha512Blocks(chosen, data.data(), blocks);
		ForcePortableCrypto(true);
		Sha512Blocks(forced, data.data(), blocks);
		ForcePortableCrypto(false);
		EXPECT_EQ(0, std::memcmp(portable, chosen, sizeof portable));
		EXPECT_EQ(0, std::memcmp(portable, forced, sizeof portable));
		if(fast) {
			std::uint64_t avx2[8];
			std::memcpy(avx2, start, sizeof start);
			sha512_detail::Sha512BlocksAvx2(avx2, data.data(), blocks);
			EXPECT_EQ(0, std::memcmp(portable, avx2, sizeof portable));
		}
	}
}
