// X25519 against RFC 7748 section 5.2 and 6.1, the Wycheproof vectors and OpenSSL.

#include "base/json_tree.h"
#include "security/pki/x25519.h"

#include <openssl/evp.h>

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "base/hex.h"
#include "tests/security/crypto/path_fixture.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

std::vector<std::uint8_t> Shared(const std::vector<std::uint8_t>& k, const std::vector<std::uint8_t>& u)
{
	std::vector<std::uint8_t> out(32);
	(void)X25519(out.data(), k.data(), u.data());
	return out;
}

// Every case runs on the processor's fast field (four 64-bit limbs with MULX/ADX, where
// present) and on the portable one.
class X25519Paths : public BothPaths {};
INSTANTIATE_BOTH_PATHS(X25519Paths);

} // namespace

TEST_P(X25519Paths, Rfc7748Vectors)
{
	struct ROW {
		const char *k, *u, *out;
	} rows[] = {
	    {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
	     "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
	     "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
	    {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
	     "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
	     "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
	};
	for(const auto& r : rows)
		EXPECT_BYTES_EQ(HexBytes(r.out), Shared(HexBytes(r.k), HexBytes(r.u)));
}

TEST_P(X25519Paths, Rfc7748IteratedOneAndThousand)
{
	std::vector<std::uint8_t> k = HexBytes("0900000000000000000000000000000000000000000000000000000000000000");
	std::vector<std::uint8_t> u = k;
	for(int i = 1; i <= 1000; ++i) {
		std::vector<std::uint8_t> next = Shared(k, u);
		u = k;
		k = next;
		if(i == 1) {
			EXPECT_BYTES_EQ(HexBytes("422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"), k);
		}
	}
	EXPECT_BYTES_EQ(HexBytes("684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51"), k);
}

TEST_P(X25519Paths, Rfc7748DiffieHellman)
{
	auto alicePriv = HexBytes("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
	auto bobPriv = HexBytes("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
	std::vector<std::uint8_t> alicePub(32), bobPub(32);
	X25519PublicKey(alicePub.data(), alicePriv.data());
	X25519PublicKey(bobPub.data(), bobPriv.data());
	EXPECT_BYTES_EQ(HexBytes("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"), alicePub);
	EXPECT_BYTES_EQ(HexBytes("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"), bobPub);
	auto shared = HexBytes("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
	EXPECT_BYTES_EQ(shared, Shared(alicePriv, bobPub));
	EXPECT_BYTES_EQ(shared, Shared(bobPriv, alicePub));
}

// Every Wycheproof case: valid ones match; the acceptable ones with a zero shared secret
// (small-order points) must be reported so the handshake can refuse them.
TEST_P(X25519Paths, Wycheproof)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("x25519_test.json");
	EXPECT_GT(cases.size(), 500u);
	for(const auto& c : cases) {
		SCOPED_TRACE(c.Name());
		std::vector<std::uint8_t> priv = c.Bytes("private"), pub = c.Bytes("public"), shared = c.Bytes("shared");
		ASSERT_EQ(priv.size(), 32u);
		ASSERT_EQ(pub.size(), 32u);
		std::vector<std::uint8_t> out(32);
		bool nonZero = X25519(out.data(), priv.data(), pub.data());
		EXPECT_BYTES_EQ(shared, out);
		EXPECT_EQ(nonZero, shared != std::vector<std::uint8_t>(32, 0));
	}
}

TEST_P(X25519Paths, RandomKeysAgreeWithOpenSsl)
{
	std::mt19937_64 rng(25519);
	for(int round = 0; round < 40; ++round) {
		std::uint8_t priv[32], peer[32];
		for(auto& b : priv)
			b = static_cast<std::uint8_t>(rng());
		for(auto& b : peer)
			b = static_cast<std::uint8_t>(rng());
		peer[31] &= 0x7F; // OpenSSL takes the same; bit 255 is checked separately below
		if(round % 5 == 0)
			std::memset(peer, 0xFF, 31); // u between p and 2^255 - 1
		std::uint8_t ours[32];
		(void)X25519(ours, priv, peer);

		EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv, 32);
		EVP_PKEY* peerKey = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer, 32);
		EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
		std::uint8_t theirs[32];
		std::size_t len = sizeof theirs;
		ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
		ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx, peerKey), 1);
		ASSERT_EQ(EVP_PKEY_derive(ctx, theirs, &len), 1);
		EVP_PKEY_CTX_free(ctx);
		EVP_PKEY_free(peerKey);
		EVP_PKEY_free(key);
		EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<char*>(ours), 32)),
		          ToHex(std::string_view(reinterpret_cast<char*>(theirs), 32)));

		// Bit 255 of u and the unclamped scalar bits change nothing.
		std::uint8_t highPeer[32], unclamped[32], again[32];
		std::memcpy(highPeer, peer, 32);
		highPeer[31] |= 0x80;
		std::memcpy(unclamped, priv, 32);
		unclamped[31] = static_cast<std::uint8_t>((unclamped[31] | 0x80) & ~0x40);
		unclamped[31] |= priv[31] & 0x40;
		(void)X25519(again, priv, highPeer);
		EXPECT_EQ(std::memcmp(again, ours, 32), 0);
		std::uint8_t clampedCopy[32];
		std::memcpy(clampedCopy, priv, 32);
		clampedCopy[31] = static_cast<std::uint8_t>((clampedCopy[31] & 0x7F) | 0x40);
		unclamped[31] = static_cast<std::uint8_t>((priv[31] | 0x80) & ~0x40);
		(void)X25519(again, unclamped, peer);
		std::uint8_t fromClamped[32];
		(void)X25519(fromClamped, clampedCopy, peer);
		EXPECT_EQ(std::memcmp(again, fromClamped, 32), 0);
	}
}

// u-coordinates from p to 2^255 - 1 are the values u - p (RFC 7748 section 5 takes them
// mod p), and bit 255 is dropped first: each spelling must give the canonical one's result.
TEST_P(X25519Paths, NonCanonicalAndHighBitCoordinates)
{
	std::uint8_t priv[32];
	for(int i = 0; i < 32; ++i)
		priv[i] = static_cast<std::uint8_t>(0xA5 ^ (11 * i));
	for(int k = 0; k <= 18; ++k) {
		SCOPED_TRACE("u = p + " + std::to_string(k));
		std::uint8_t canonical[32] = {static_cast<std::uint8_t>(k)};
		std::uint8_t wide[32];
		std::memset(wide, 0xFF, 32);
		wide[0] = static_cast<std::uint8_t>(0xED + k); // p + k = 2^255 - 19 + k
		wide[31] = 0x7F;
		std::uint8_t expect[32], got[32];
		bool expectNonZero = X25519(expect, priv, canonical);
		EXPECT_EQ(X25519(got, priv, wide), expectNonZero);
		EXPECT_EQ(std::memcmp(got, expect, 32), 0);
		wide[31] = 0xFF;
		canonical[31] = 0x80;
		const std::uint8_t* spellings[] = {wide, canonical};
		for(const std::uint8_t* u : spellings) {
			EXPECT_EQ(X25519(got, priv, u), expectNonZero);
			EXPECT_EQ(std::memcmp(got, expect, 32), 0);
		}
	}
	// u = 0 and u = p (the same point) give the all-zero secret, reported as such.
	std::uint8_t zero[32] = {}, out[32];
	EXPECT_FALSE(X25519(out, priv, zero));
	EXPECT_EQ(std::memcmp(out, zero, 32), 0);
}
