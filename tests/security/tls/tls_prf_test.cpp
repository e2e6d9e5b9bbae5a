// Known answers of the TLS pseudo-random functions and the TLS 1.3 key schedule.
//
// Sources: the TLS 1.2 P_SHA256 and TLS 1.0 PRF vectors posted to the IETF TLS list
// (msg03416); RFC 8448 section 3 (simple 1-RTT handshake) and section 4 (resumed
// handshake: resumption PSK and binder); Wycheproof hkdf_sha256_test.json; OpenSSL's
// TLS1-PRF as the oracle for odd secret lengths.

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <gtest/gtest.h>

#include "base/json_tree.h"
#include "security/tls/tls_prf.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

// The PRF and HKDF functions take std::string, so known answers are converted to one. Building
// from a range keeps zero bytes.
std::string Bin(std::string_view hex)
{
	std::vector<std::uint8_t> b = HexBytes(hex);
	return std::string(b.begin(), b.end());
}

// Borrows the string's bytes without copying, so the view must not outlive `s`.
std::span<const std::uint8_t> Span(const std::string& s)
{
	return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// OpenSSL's TLS1-PRF with the given digest ("MD5-SHA1" for TLS 1.0/1.1).
std::string OpenSslPrf(const char* digest, const std::string& secret, const std::string& labelSeed, std::size_t n)
{
	EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
	EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
	// TLS1-PRF has no label parameter: label and seed are one octet string, which the caller
	// joins. The const_casts satisfy the signatures of the constructors; derivation reads these
	// buffers and does not write them. Length 0 lets OpenSSL measure the digest name itself.
	OSSL_PARAM params[] = {
	    OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digest), 0),
	    OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, const_cast<char*>(secret.data()), secret.size()),
	    OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, const_cast<char*>(labelSeed.data()), labelSeed.size()),
	    OSSL_PARAM_construct_end(),
	};
	std::string out(n, '\0');
	int ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(out.data()), n, params);
	EVP_KDF_CTX_free(ctx);
	EVP_KDF_free(kdf);
	// An empty string on failure cannot equal a real result, because the lengths asked for are at
	// least 1.
	return ok == 1 ? out : std::string();
}

} // namespace

// Neither length is a multiple of the hash size, so cutting the last block is tested too: 100 is 3
// * 32 + 4 for SHA-256, and 104 is 6 * 16 + 8 for MD5 but 5 * 20 + 4 for SHA-1, which makes the
// two streams end at different points.
TEST(TlsPrf, PublishedVectors)
{
	// IETF TLS list msg03416: P_SHA256 with "test label".
	EXPECT_BYTES_EQ(HexBytes("e3f229ba727be17b8d122620557cd453c2aab21d07c3d495329b52d4e61edb5a"
	                         "6b301791e90d35c9c9a46b4e14baf9af0fa022f7077def17abfd3797c0564bab"
	                         "4fbc91666e9def9b97fce34f796789baa48082d122ee42c5a72e5a5110fff701"
	                         "87347b66"),
	                Span(Tls12Prf(100, Bin("9bbe436ba940f017b17652849a71db35"), "test label",
	                              Bin("a0ba9f936cda311827a6f796ffd5198c"))));
	// The TLS 1.0 PRF (MD5 XOR SHA-1) over 48 bytes of 0xab and 64 bytes of 0xcd.
	EXPECT_BYTES_EQ(HexBytes("d3d4d1e349b5d515044666d51de32bab258cb521b6b053463e354832fd976754"
	                         "443bcf9a296519bc289abcbc1187e4ebd31e602353776c408aafb74cbc85eff6"
	                         "9255f9788faa184cbb957a9819d84a5d7eb006eb459d3ae8de9810454b8b2d8f"
	                         "1afbc655a8c9a013"),
	                Span(Tls10Prf(104, std::string(48, '\xab'), "PRF Testvector", std::string(64, '\xcd'))));
}

TEST(TlsPrf, AgreesWithOpenSslOnEveryLength)
{
	// Odd secret lengths make the two halves share the middle byte (RFC 2246 section 5).
	for(std::size_t secretLen : {1u, 2u, 3u, 47u, 48u, 49u, 65u}) {
		// 20 is exactly one SHA-1 block and 33 one byte more than a SHA-256 block, so both sides
		// of a block boundary are covered; 12 is the length of a Finished value.
		for(std::size_t outLen : {1u, 12u, 20u, 33u, 104u}) {
			SCOPED_TRACE(testing::Message() << "secret " << secretLen << " out " << outLen);
			// The fill gives all bytes of a secret different values, so a wrongly split secret
			// changes the result. With length 3 the halves are bytes 0-1 and 1-2; with length 1
			// both halves are the same byte.
			std::string secret(secretLen, '\0');
			for(std::size_t i = 0; i < secretLen; i++)
				secret[i] = char(i * 7 + 1);
			std::string seed = "seed bytes of the test";
			// The oracle gets label and seed joined, our function gets them apart; equal output
			// shows that ours joins them in the same order.
			EXPECT_EQ(OpenSslPrf("MD5-SHA1", secret, "key expansion" + seed, outLen),
			          Tls10Prf(outLen, secret, "key expansion", seed));
			EXPECT_EQ(OpenSslPrf("SHA256", secret, "master secret" + seed, outLen),
			          Tls12Prf(outLen, secret, "master secret", seed));
		}
	}
	// SSL 3.0 has a different key derivation, so the version switch answers with an empty string.
	EXPECT_EQ(TlsPrf(0x0300, 12, "s", "l", "x"), "");
	// DTLS versions count downwards: 0xFEFD is DTLS 1.2 and 0xFEFF is DTLS 1.0. A plain "at least
	// TLS 1.2" comparison would send both to the same PRF, so the two are checked separately.
	EXPECT_EQ(TlsPrf(0xFEFD, 12, "s", "l", "x"), Tls12Prf(12, "s", "l", "x"));
	EXPECT_EQ(TlsPrf(0xFEFF, 12, "s", "l", "x"), Tls10Prf(12, "s", "l", "x"));
}

TEST(TlsPrf, HkdfWycheproof)
{
	auto cases = ReadWycheproof("hkdf_sha256_test.json");
	// Without this an empty or unread vector file would let the loop pass without testing
	// anything.
	ASSERT_GT(cases.size(), 10u);
	for(const WYCHEPROOF_CASE& c : cases) {
		SCOPED_TRACE(c.Name());
		auto ikm = c.Bytes("ikm"), salt = c.Bytes("salt"), info = c.Bytes("info"), okm = c.Bytes("okm");
		// The output length comes from the vector, not from the size of okm, so that the invalid
		// cases still ask for their excessive length.
		int size = c.test.value("size", 0);
		std::string prk = HkdfExtract(std::string(salt.begin(), salt.end()), std::string(ikm.begin(), ikm.end()));
		// RFC 5869 allows at most 255 blocks, which for SHA-256 is 255 * 32 = 8160 bytes; a longer
		// request has to give an empty string, not a truncated one.
		std::string out = HkdfExpand(prk, std::string(info.begin(), info.end()), std::size_t(size));
		if(c.Valid())
			EXPECT_BYTES_EQ(okm, Span(out));
		else
			EXPECT_TRUE(out.empty()); // only the length limit of 255 blocks is invalid here
	}
}

TEST(TlsPrf, ExpandLabelInfoLayout)
{
	// RFC 8446 section 7.1: length 16, label "tls13 key", empty context.
	std::string secret(32, '\x42');
	// Two bytes of output length (0x0010), the label length 9, the nine characters of "tls13 key",
	// then a context length of 0. The caller passes just "key", so the comparison also proves that
	// HkdfExpandLabel adds the "tls13 " prefix.
	std::string info = Bin("00 10 09") + "tls13 key" + Bin("00");
	EXPECT_EQ(HkdfExpand(secret, info, 16), HkdfExpandLabel(secret, "key", {}, 16));
}

// RFC 8448 section 3, one named row per derivation step.
TEST(TlsKeySchedule, Rfc8448SimpleHandshake)
{
	// Stands in for the inputs the schedule lacks here: the salt and the PSK of the early secret,
	// and the input key of the master secret.
	const std::string zeros(32, '\0');
	// The "derived" steps take the hash of an empty transcript as context, which is 32 bytes long
	// and not the same as an empty context.
	const std::string emptyHash = Sha256Of({});
	// Both hellos start at the handshake header: record headers are not part of the transcript,
	// and including them would change the traffic secrets derived from it.
	const std::string clientHello =
	    Bin("01 00 00 c0 03 03 cb 34 ec b1 e7 81 63 ba 1c 38 c6 da cb 19 6a 6d ff a2 1a 8d 99 12 ec 18 a2 ef 62 83"
	        "02 4d ec e7 00 00 06 13 01 13 03 13 02 01 00 00 91 00 00 00 0b 00 09 00 00 06 73 65 72 76 65 72 ff 01"
	        "00 01 00 00 0a 00 14 00 12 00 1d 00 17 00 18 00 19 01 00 01 01 01 02 01 03 01 04 00 23 00 00 00 33"
	        "00 26 00 24 00 1d 00 20 99 38 1d e5 60 e4 bd 43 d2 3d 8e 43 5a 7d ba fe b3 c0 6e 51 c1 3c ae 4d 54 13"
	        "69 1e 52 9a af 2c 00 2b 00 03 02 03 04 00 0d 00 20 00 1e 04 03 05 03 06 03 02 03 08 04 08 05 08 06 04"
	        "01 05 01 06 01 02 01 04 02 05 02 06 02 02 02 00 2d 00 02 01 01 00 1c 00 02 40 01");
	const std::string serverHello =
	    Bin("02 00 00 56 03 03 a6 af 06 a4 12 18 60 dc 5e 6e 60 24 9c d3 4c 95 93 0c 8a c5 cb 14 34 da c1 55 77 2e"
	        "d3 e2 69 28 00 13 01 00 00 2e 00 33 00 24 00 1d 00 20 c9 82 88 76 11 20 95 fe 66 76 2b db f7 c6 72 e1"
	        "56 d6 cc 25 3b 83 3d f1 dd 69 b1 b0 4e 75 1f 0f 00 2b 00 02 03 04");
	// The result of the key exchange, the one secret input of this handshake.
	const std::string shared =
	    Bin("8b d4 05 4f b5 5b 9d 63 fd fb ac f9 f0 4b 9f 0d 35 e6 d6 3f 53 75 63 ef d4 62 72 90 0f 89 49 2d");
	// Transcript hash up to and including the server's Finished, given ready-made. It serves the
	// application traffic secrets and the client's Finished alike, as the client sends no
	// certificate in between.
	const std::string flightHash =
	    Bin("96 08 10 2a 0f 1c cc 6d b6 25 0b 7b 7e 41 7b 1a 00 0e aa da 3d aa e4 77 7a 76 86 c9 ff 83 df 13");
	// The same transcript with the client's Finished added; the resumption master secret alone
	// uses it.
	const std::string clientFinishedHash =
	    Bin("20 91 45 a9 6e e8 e2 a1 22 ff 81 00 47 cc 95 26 84 65 8d 60 49 e8 64 29 42 6d b8 7c 54 ad 14 3d");

	// HkdfExtract takes the salt first. The chain alternates: extract a secret, expand it to
	// "derived", and use that as the salt of the next extract, through early, handshake and
	// master. Swapping the two arguments would go unnoticed in this line, where both are zeros,
	// but not in the later ones.
	std::string early = HkdfExtract(zeros, zeros);
	std::string derived = HkdfExpandLabel(early, "derived", emptyHash, 32);
	std::string handshake = HkdfExtract(derived, shared);
	std::string helloHash = Sha256Of(clientHello + serverHello);
	// The two directions share secret and transcript and differ just in the label.
	std::string cHs = HkdfExpandLabel(handshake, "c hs traffic", helloHash, 32);
	std::string sHs = HkdfExpandLabel(handshake, "s hs traffic", helloHash, 32);
	std::string derived2 = HkdfExpandLabel(handshake, "derived", emptyHash, 32);
	std::string master = HkdfExtract(derived2, zeros);
	std::string cAp = HkdfExpandLabel(master, "c ap traffic", flightHash, 32);
	std::string sAp = HkdfExpandLabel(master, "s ap traffic", flightHash, 32);
	std::string resMaster = HkdfExpandLabel(master, "res master", clientFinishedHash, 32);
	// The HMAC key is expanded from the client's handshake traffic secret, not from the
	// application secret, and the message is the transcript hash, not the transcript.
	std::string clientFinished = HmacSha256Of(HkdfExpandLabel(cHs, "finished", {}, 32), flightHash);

	// The rows follow the order of derivation, and an early mistake spoils what is built on it, so
	// the first failing row names the step to look at. Keys are 16 and IVs 12 bytes, the sizes of
	// AES-128-GCM.
	struct ROW {
		const char* step;
		std::string got;
		const char* expected;
	} rows[] = {
	    {"early secret", early,
	     "33 ad 0a 1c 60 7e c0 3b 09 e6 cd 98 93 68 0c e2 10 ad f3 00 aa 1f 26 60 e1 b2 2e 10 f1 70 f9 2a"},
	    {"derived", derived,
	     "6f 26 15 a1 08 c7 02 c5 67 8f 54 fc 9d ba b6 97 16 c0 76 18 9c 48 25 0c eb ea c3 57 6c 36 11 ba"},
	    {"handshake secret", handshake,
	     "1d c8 26 e9 36 06 aa 6f dc 0a ad c1 2f 74 1b 01 04 6a a6 b9 9f 69 1e d2 21 a9 f0 ca 04 3f be ac"},
	    {"hello hash", helloHash,
	     "86 0c 06 ed c0 78 58 ee 8e 78 f0 e7 42 8c 58 ed d6 b4 3f 2c a3 e6 e9 5f 02 ed 06 3c f0 e1 ca d8"},
	    {"c hs traffic", cHs,
	     "b3 ed db 12 6e 06 7f 35 a7 80 b3 ab f4 5e 2d 8f 3b 1a 95 07 38 f5 2e 96 00 74 6a 0e 27 a5 5a 21"},
	    {"s hs traffic", sHs,
	     "b6 7b 7d 69 0c c1 6c 4e 75 e5 42 13 cb 2d 37 b4 e9 c9 12 bc de d9 10 5d 42 be fd 59 d3 91 ad 38"},
	    {"derived for master", derived2,
	     "43 de 77 e0 c7 77 13 85 9a 94 4d b9 db 25 90 b5 31 90 a6 5b 3e e2 e4 f1 2d d7 a0 bb 7c e2 54 b4"},
	    {"master secret", master,
	     "18 df 06 84 3d 13 a0 8b f2 a4 49 84 4c 5f 8a 47 80 01 bc 4d 4c 62 79 84 d5 a4 1d a8 d0 40 29 19"},
	    {"c ap traffic", cAp,
	     "9e 40 64 6c e7 9a 7f 9d c0 5a f8 88 9b ce 65 52 87 5a fa 0b 06 df 00 87 f7 92 eb b7 c1 75 04 a5"},
	    {"s ap traffic", sAp,
	     "a1 1a f9 f0 55 31 f8 56 ad 47 11 6b 45 a9 50 32 82 04 b4 f4 4b fb 6b 3a 4b 4f 1f 3f cb 63 16 43"},
	    {"server hs key", HkdfExpandLabel(sHs, "key", {}, 16), "3f ce 51 60 09 c2 17 27 d0 f2 e4 e8 6e e4 03 bc"},
	    {"server hs iv", HkdfExpandLabel(sHs, "iv", {}, 12), "5d 31 3e b2 67 12 76 ee 13 00 0b 30"},
	    {"client hs key", HkdfExpandLabel(cHs, "key", {}, 16), "db fa a6 93 d1 76 2c 5b 66 6a f5 d9 50 25 8d 01"},
	    {"client hs iv", HkdfExpandLabel(cHs, "iv", {}, 12), "5b d3 c7 1b 83 6e 0b 76 bb 73 26 5f"},
	    {"client ap key", HkdfExpandLabel(cAp, "key", {}, 16), "17 42 2d da 59 6e d5 d9 ac d8 90 e3 c6 3f 50 51"},
	    {"client ap iv", HkdfExpandLabel(cAp, "iv", {}, 12), "5b 78 92 3d ee 08 57 90 33 e5 23 d9"},
	    {"server ap key", HkdfExpandLabel(sAp, "key", {}, 16), "9f 02 28 3b 6c 9c 07 ef c2 6b b9 f2 ac 92 e3 56"},
	    {"server ap iv", HkdfExpandLabel(sAp, "iv", {}, 12), "cf 78 2b 88 dd 83 54 9a ad f1 e9 84"},
	    {"client finished key", HkdfExpandLabel(cHs, "finished", {}, 32),
	     "b8 0a d0 10 15 fb 2f 0b d6 5f f7 d4 da 5d 6b f8 3f 84 82 1d 1f 87 fd c7 d3 c7 5b 5a 7b 42 d9 c4"},
	    {"server finished key", HkdfExpandLabel(sHs, "finished", {}, 32),
	     "00 8d 3b 66 f8 16 ea 55 9f 96 b5 37 e8 85 c3 1f c0 68 bf 49 2c 65 2f 01 f2 88 a1 d8 cd c1 9f c8"},
	    {"client finished", clientFinished,
	     "a8 ec 43 6d 67 76 34 ae 52 5a c1 fc eb e1 1a 03 9e c1 76 94 fa c6 e9 85 27 b6 42 f2 ed d5 ce 61"},
	    {"res master", resMaster,
	     "7d f2 35 f2 03 1d 2a 05 12 87 d0 2b 02 41 b0 bf da f8 6c c8 56 23 1f 2d 5a ba 46 c4 34 ec 19 6c"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.step);
		EXPECT_BYTES_EQ(HexBytes(row.expected), Span(row.got));
	}
}

// RFC 8448 section 4: the PSK of the ticket with nonce 00 00 and the binder of the
// resuming ClientHello.
TEST(TlsKeySchedule, Rfc8448ResumptionAndBinder)
{
	// The value the previous test ends with, repeated as a literal so that this test does not
	// depend on that derivation.
	std::string resMaster =
	    Bin("7d f2 35 f2 03 1d 2a 05 12 87 d0 2b 02 41 b0 bf da f8 6c c8 56 23 1f 2d 5a ba 46 c4 34 ec 19 6c");
	// The ticket nonce is the context, so tickets from one connection give different PSKs as long
	// as their nonces differ.
	std::string psk = HkdfExpandLabel(resMaster, "resumption", Bin("00 00"), 32);
	EXPECT_BYTES_EQ(
	    HexBytes("4e cd 0e b6 ec 3b 4d 87 f5 d6 02 8f 92 2c a4 c5 85 1a 27 7f d4 13 11 c9 e6 2d 2c 94 92 e1 c4 f3"),
	    Span(psk));
	// A nonce of another length is another context, another PSK.
	EXPECT_NE(psk, HkdfExpandLabel(resMaster, "resumption", Bin("00 00 00 00 00 00 00 00"), 32));

	std::string partialHello =
	    Bin("01 00 01 fc 03 03 1b c3 ce b6 bb e3 9c ff 93 83 55 b5 a5 0a db 6d b2 1b 7a 6a f6 49 d7 b4 bc 41"
	        "9d 78 76 48 7d 95 00 00 06 13 01 13 03 13 02 01 00 01 cd 00 00 00 0b 00 09 00 00 06 73 65 72 76"
	        "65 72 ff 01 00 01 00 00 0a 00 14 00 12 00 1d 00 17 00 18 00 19 01 00 01 01 01 02 01 03 01 04 00"
	        "33 00 26 00 24 00 1d 00 20 e4 ff b6 8a c0 5f 8d 96 c9 9d a2 66 98 34 6c 6b e1 64 82 ba dd da fe"
	        "05 1a 66 b4 f1 8d 66 8f 0b 00 2a 00 00 00 2b 00 03 02 03 04 00 0d 00 20 00 1e 04 03 05 03 06 03"
	        "02 03 08 04 08 05 08 06 04 01 05 01 06 01 02 01 04 02 05 02 06 02 02 02 00 2d 00 02 01 01 00 1c"
	        "00 02 40 01 00 15 00 57 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
	        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
	        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
	        "29 00 dd 00 b8 00 b2 2c 03 5d 82 93 59 ee 5f f7 af 4e c9 00 00 00 00 26 2a 64 94 dc 48 6d 2c 8a"
	        "34 cb 33 fa 90 bf 1b 00 70 ad 3c 49 88 83 c9 36 7c 09 a2 be 78 5a bc 55 cd 22 60 97 a3 a9 82 11"
	        "72 83 f8 2a 03 a1 43 ef d3 ff 5d d3 6d 64 e8 61 be 7f d6 1d 28 27 db 27 9c ce 14 50 77 d4 54 a3"
	        "66 4d 4e 6d a4 d2 9e e0 37 25 a6 a4 da fc d0 fc 67 d2 ae a7 05 29 51 3e 3d a2 67 7f a5 90 6c 5b"
	        "3f 7d 8f 92 f2 28 bd a4 0d da 72 14 70 f9 fb f2 97 b5 ae a6 17 64 6f ac 5c 03 27 2e 97 07 27 c6"
	        "21 a7 91 41 ef 5f 7d e6 50 5e 5b fb c3 88 e9 33 43 69 40 93 93 4a e4 d3 57 fa d6 aa cb");
	// Checked on its own first, so that a wrong byte in the hello is not taken for a fault in the
	// binder derivation.
	EXPECT_BYTES_EQ(
	    HexBytes("63 22 4b 2e 45 73 f2 d3 45 4c a8 4b 9d 00 9a 04 f6 be 9e 05 71 1a 83 96 47 3a ef a0 1e 92 4a 14"),
	    Span(Sha256Of(partialHello)));
	// The binder is an HMAC over that hash, with a key reached from the PSK through its own early
	// secret and the label for resumption PSKs, so this covers the start of the schedule with a
	// real PSK in place of zeros.
	EXPECT_BYTES_EQ(
	    HexBytes("3a dd 4f b2 d8 fd f8 22 a0 ca 3c f7 67 8e f5 e8 8d ae 99 01 41 c5 92 4d 57 bb 6f a3 1b 9e 5f 9d"),
	    Span(TlsPskBinder(psk, partialHello)));
}
