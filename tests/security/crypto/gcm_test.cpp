/*
 * Runs the GCM class through published vectors, Wycheproof files and OpenSSL, and checks that
 * different ways of calling it agree. Most tests go through RunGcm, which takes one message in the
 * order the class expects: key, IV, associated data, text, tag. Tests that keep one GCM object set
 * the key once and begin each further message with SetIV. Finish hands out a tag for the test to
 * compare, while Open compares the tag itself and reports the result.
 */
#include <string>
#include <vector>

#include "base/json_tree.h"
#include "security/crypto/gcm.h"
#include "tests/security/crypto/openssl_oracle.h"
#include "tests/security/crypto/path_fixture.h"
#include "tests/support/test_hex.h"
#include "tests/support/wycheproof.h"

namespace {

using BYTES = std::vector<std::uint8_t>;

class Gcm : public BothPaths {};
INSTANTIATE_BOTH_PATHS(Gcm);

// Result of one run in either direction: text is as long as the input and holds ciphertext or
// plaintext, tag has 16 bytes. When decrypting, tag is the recomputed one and nothing has been
// compared with it yet.
struct SEALED {
	BYTES text;
	BYTES tag;
};

// One message through the interface, with the associated data and the text cut at the
// given points (an empty list: one call each).
SEALED RunGcm(bool encrypt, const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& in,
              const std::vector<size_t>& aadCuts = {}, const std::vector<size_t>& textCuts = {})
{
	GCM gcm;
	// The key length is passed in bits and the IV length in bytes, so a 16-byte key goes in as 128
	// and a 12-byte IV as 12.
	EXPECT_TRUE(gcm.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8)));
	EXPECT_TRUE(gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size())));
	// The cuts are piece lengths, not offsets. Their sum must not exceed the data size, because
	// the remainder is an unsigned subtraction and would wrap to a huge length.
	size_t pos = 0;
	for(size_t cut : aadCuts) {
		EXPECT_TRUE(gcm.SetAAD(aad.data() + pos, static_cast<std::uint32_t>(cut)));
		pos += cut;
	}
	// The rest goes in even when it is 0 bytes long, so empty associated data still makes one call
	// with length 0, which has to succeed.
	EXPECT_TRUE(gcm.SetAAD(aad.data() + pos, static_cast<std::uint32_t>(aad.size() - pos)));
	SEALED s{BYTES(in.size()), BYTES(16)};
	pos = 0;
	// Input and output advance by the same offset: a piece that ends inside a 16-byte block must
	// still yield all its bytes at once, since the next piece is written right behind it.
	auto step = [&](size_t n) {
		EXPECT_TRUE(encrypt ? gcm.Encrypt(in.data() + pos, s.text.data() + pos, static_cast<std::uint32_t>(n))
		                    : gcm.Decrypt(in.data() + pos, s.text.data() + pos, static_cast<std::uint32_t>(n)));
		pos += n;
	};
	for(size_t cut : textCuts)
		step(cut);
	// Cuts {1, 15, 17} on a 60-byte text give calls of 1, 15, 17 and then 27 bytes here.
	step(in.size() - pos);
	gcm.Finish(s.tag.data());
	return s;
}

// The AES test cases 1 to 18 of McGrew and Viega, "The Galois/Counter Mode of Operation
// (GCM)", appendix B: 128, 192 and 256-bit keys; empty text; 20-byte associated data;
// 12, 8 and 60-byte IVs; 16, 60 and 64-byte texts.
TEST_P(Gcm, McGrewViegaTestCases)
{
	// Names count bytes while the strings hold two hex digits per byte: k2 is 16 + 8 = 24 bytes,
	// k3 is 32, p60 is the first 120 digits of p64, and z16 is 32 zero digits.
	const std::string k1 = "feffe9928665731c6d6a8f9467308308";
	const std::string k2 = k1 + "feffe9928665731c";
	const std::string k3 = k1 + k1;
	const std::string p64 = "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
	                        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
	const std::string p60 = p64.substr(0, 120);
	const std::string a20 = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
	// A 12-byte IV becomes the first counter block directly, with a 32-bit counter of 1 behind it.
	// Other lengths, such as the 8 and 60 bytes here, are run through GHASH to get that block, so
	// they exercise separate code.
	const std::string iv12 = "cafebabefacedbaddecaf888", iv8 = "cafebabefacedbad";
	const std::string iv60 = "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
	                         "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b";
	const std::string z16(32, '0'), z24(48, '0'), z32(64, '0'), z12(24, '0');
	struct CASE {
		int n;
		std::string key, iv, aad, plain, cipher, tag;
	} cases[] = {
	    {1, z16, z12, "", "", "", "58e2fccefa7e3061367f1d57a4e7455a"},
	    {2, z16, z12, "", z16, "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
	    {3, k1, iv12, "", p64,
	     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
	     "4d5c2af327cd64a62cf35abd2ba6fab4"},
	    {4, k1, iv12, a20, p60,
	     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
	     "5bc94fbc3221a5db94fae95ae7121a47"},
	    {5, k1, iv8, a20, p60,
	     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
	     "3612d2e79e3b0785561be14aaca2fccb"},
	    {6, k1, iv60, a20, p60,
	     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
	     "619cc5aefffe0bfa462af43c1699d050"},
	    {7, z24, z12, "", "", "", "cd33b28ac773f74ba00ed1f312572435"},
	    {8, z24, z12, "", z16, "98e7247c07f0fe411c267e4384b0f600", "2ff58d80033927ab8ef4d4587514f0fb"},
	    {9, k2, iv12, "", p64,
	     "3980ca0b3c00e841eb06fac4872a2757859e1ceaa6efd984628593b40ca1e19c7d773d00c144c525ac619d18c84a3f4718e2448b2fe324d9ccda2710acade256",
	     "9924a7c8587336bfb118024db8674a14"},
	    {10, k2, iv12, a20, p60,
	     "3980ca0b3c00e841eb06fac4872a2757859e1ceaa6efd984628593b40ca1e19c7d773d00c144c525ac619d18c84a3f4718e2448b2fe324d9ccda2710",
	     "2519498e80f1478f37ba55bd6d27618c"},
	    {11, k2, iv8, a20, p60,
	     "0f10f599ae14a154ed24b36e25324db8c566632ef2bbb34f8347280fc4507057fddc29df9a471f75c66541d4d4dad1c9e93a19a58e8b473fa0f062f7",
	     "65dcc57fcf623a24094fcca40d3533f8"},
	    {12, k2, iv60, a20, p60,
	     "d27e88681ce3243c4830165a8fdcf9ff1de9a1d8e6b447ef6ef7b79828666e4581e79012af34ddd9e2f037589b292db3e67c036745fa22e7e9b7373b",
	     "dcf566ff291c25bbb8568fc3d376a6d9"},
	    {13, z32, z12, "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
	    {14, z32, z12, "", z16, "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
	    {15, k3, iv12, "", p64,
	     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
	     "b094dac5d93471bdec1a502270e3cc6c"},
	    {16, k3, iv12, a20, p60,
	     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
	     "76fc6ece0f4e1768cddf8853bb2d551b"},
	    {17, k3, iv8, a20, p60,
	     "c3762df1ca787d32ae47c13bf19844cbaf1ae14d0b976afac52ff7d79bba9de0feb582d33934a4f0954cc2363bc73f7862ac430e64abe499f47c9b1f",
	     "3a337dbf46a792c45e454913fe2ea8f2"},
	    {18, k3, iv60, a20, p60,
	     "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf40fc0c3b780f244452da3ebf1c5d82cdea2418997200ef82e44ae7e3f",
	     "a44a8266ee1c8eb0c8b5d4cf5ae9f19a"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE("test case " + std::to_string(c.n));
		BYTES key = HexBytes(c.key), iv = HexBytes(c.iv), aad = HexBytes(c.aad), plain = HexBytes(c.plain);
		SEALED s = RunGcm(true, key, iv, aad, plain);
		EXPECT_BYTES_EQ(HexBytes(c.cipher), s.text);
		EXPECT_BYTES_EQ(HexBytes(c.tag), s.tag);
		// Decrypting gives the plaintext and the same tag; pieces give the same as one call.
		SEALED d = RunGcm(false, key, iv, aad, s.text);
		EXPECT_BYTES_EQ(plain, d.text);
		EXPECT_BYTES_EQ(s.tag, d.tag);
		// The cuts below need 7 bytes of associated data and 1 + 15 + 17 = 33 bytes of text. Cases
		// with 60-byte texts qualify; those with 64-byte texts have no associated data and are
		// left out.
		if(aad.size() == 20 && plain.size() >= 33) {
			// The first two text pieces fill one block exactly, the third ends one byte into the
			// third block, and the remainder starts there, so both aligned and unaligned
			// continuations occur.
			SEALED p = RunGcm(true, key, iv, aad, plain, {7}, {1, 15, 17});
			EXPECT_BYTES_EQ(s.text, p.text);
			EXPECT_BYTES_EQ(s.tag, p.tag);
		}
	}
}

// Decrypts in place, then gives Open one flipped bit in turn in the ciphertext, the tag and the
// associated data, and finally the genuine message again. One object serves throughout, so a
// refused message must not spoil the next one.
TEST_P(Gcm, InPlaceAndOpenChecksTheTagFirst)
{
	std::mt19937 rng(38);
	BYTES key = RandomBytesFor(rng, 32), iv = RandomBytesFor(rng, 12), aad = RandomBytesFor(rng, 13);
	BYTES plain = RandomBytesFor(rng, 200);
	SEALED s = RunGcm(true, key, iv, aad, plain);

	GCM gcm;
	gcm.SetKey(key.data(), 256);
	// buf is source and destination at once, so each ciphertext byte must be used for the tag
	// before plaintext overwrites it.
	BYTES buf = s.text;
	ASSERT_TRUE(gcm.SetIV(iv.data(), 12));
	gcm.SetAAD(aad.data(), 13);
	ASSERT_TRUE(gcm.Decrypt(buf.data(), buf.data(), 200));
	BYTES tag(16);
	gcm.Finish(tag.data());
	EXPECT_BYTES_EQ(plain, buf);
	EXPECT_BYTES_EQ(s.tag, tag);

	// One index runs over three buffers: 0 to 199 is ciphertext, 200 to 215 the tag, and from 216
	// the associated data. So 215 hits the last tag byte and 219 hits a[3].
	for(size_t flip : {size_t(0), size_t(199), size_t(200 + 15), size_t(216 + 3)}) {
		SCOPED_TRACE("flip at " + std::to_string(flip));
		BYTES ct = s.text, t = s.tag, a = aad;
		if(flip < 200)
			ct[flip] ^= 0x10;
		else if(flip < 216)
			t[flip - 200] ^= 0x01;
		else
			a[flip - 216] ^= 0x80;
		gcm.SetIV(iv.data(), 12);
		gcm.SetAAD(a.data(), 13);
		// The filler is nonzero so that the check for zeros passes only if Open really overwrote
		// the buffer.
		BYTES out(200, 0x77);
		EXPECT_FALSE(gcm.Open(ct.data(), out.data(), 200, t.data()));
		EXPECT_BYTES_EQ(BYTES(200, 0), out);
	}
	gcm.SetIV(iv.data(), 12);
	gcm.SetAAD(aad.data(), 13);
	buf = s.text;
	ASSERT_TRUE(gcm.Open(buf.data(), buf.data(), 200, s.tag.data()));
	EXPECT_BYTES_EQ(plain, buf);
}

TEST_P(Gcm, MessageOrderAndLimits)
{
	BYTES key(16, 9), iv(12, 1), aad(20, 2), text(40, 3), out(40);
	GCM gcm;
	gcm.SetKey(key.data(), 128);
	ASSERT_TRUE(gcm.SetIV(iv.data(), 12));
	ASSERT_TRUE(gcm.SetAAD(aad.data(), 20));
	// A single byte is enough to end the associated data phase, and it leaves the message in the
	// middle of a block when SetAAD is refused.
	ASSERT_TRUE(gcm.Encrypt(text.data(), out.data(), 1));
	EXPECT_FALSE(gcm.SetAAD(aad.data(), 4)) << "associated data after text";
	// Continues at byte 1 of the same block; the refusal must not have moved the keystream or the
	// tag state.
	ASSERT_TRUE(gcm.Encrypt(text.data() + 1, out.data() + 1, 39));
	BYTES tag(16);
	gcm.Finish(tag.data());
	SEALED once = RunGcm(true, key, iv, aad, text);
	EXPECT_BYTES_EQ(once.tag, tag) << "the refused SetAAD changed nothing";

	// An empty IV would give every message the same J0: refused, and the message fails.
	EXPECT_FALSE(gcm.SetIV(iv.data(), 0));
	EXPECT_FALSE(gcm.SetAAD(aad.data(), 4));
	EXPECT_FALSE(gcm.Encrypt(text.data(), out.data(), 16));
	BYTES t1(16), t2(16);
	gcm.Finish(t1.data());
	gcm.Finish(t2.data());
	EXPECT_NE(t1, t2) << "a failed message gets an unpredictable tag";
	// Even the tag that Finish just wrote for this failed message must not make Open succeed.
	EXPECT_FALSE(gcm.Open(text.data(), out.data(), 16, t1.data()));

	// SetAAD with a length that is not a multiple of 16 and no text: SP 800-38D tag,
	// compared with OpenSSL.
	BYTES ct, otag;
	// With 13 bytes of associated data, the last block is filled with 3 zero bytes before the
	// lengths are hashed. No text follows, so Finish has to complete that block.
	ASSERT_TRUE(OsslGcmSeal(key, iv, BYTES(aad.begin(), aad.begin() + 13), {}, ct, otag));
	EXPECT_BYTES_EQ(otag, RunGcm(true, key, iv, BYTES(aad.begin(), aad.begin() + 13), {}).tag);
}

// The counter of the last 4 bytes wraps from ff ff ff ff to 00 00 00 00 and leaves the
// first 12 bytes alone: Wycheproof's cases whose IV gives a chosen J0 (comment "J0:...")
// run through the counter wrap, in one call and in pieces around the 8-block fast loop.
TEST_P(Gcm, CounterWrapsInItsLast32Bits)
{
	// Counts the vectors that mention ffffffff, so that the test cannot pass when the filter below
	// lets none through.
	int wraps = 0;
	for(const WYCHEPROOF_CASE& c : ReadWycheproof("aes_gcm_test.json")) {
		if(c.comment.rfind("J0:", 0) != 0 || !c.Valid())
			continue;
		SCOPED_TRACE(c.Name());
		wraps += c.comment.find("ffffffff") != std::string::npos;
		BYTES key = c.Bytes("key"), iv = c.Bytes("iv"), aad = c.Bytes("aad"), msg = c.Bytes("msg");
		SEALED whole = RunGcm(true, key, iv, aad, msg);
		EXPECT_BYTES_EQ(c.Bytes("ct"), whole.text);
		EXPECT_BYTES_EQ(c.Bytes("tag"), whole.tag);
		// The cuts add up to 3 + 16 + 21 = 40, so a longer message leaves a nonempty last piece.
		// The pieces end at bytes 3, 19 and 40, none of them on a block boundary.
		if(msg.size() > 40) {
			SEALED pieces = RunGcm(true, key, iv, aad, msg, {}, {3, 16, 21});
			EXPECT_BYTES_EQ(whole.text, pieces.text);
			EXPECT_BYTES_EQ(whole.tag, pieces.tag);
		}
	}
	EXPECT_GE(wraps, 6);
}

// Every Wycheproof AES-GCM vector: valid ones match exactly both ways; invalid ones
// (modified tags, empty IVs) fail Open with the output wiped.
TEST_P(Gcm, Wycheproof)
{
	std::vector<WYCHEPROOF_CASE> cases = ReadWycheproof("aes_gcm_test.json");
	// Guards against a short or empty list, for which the loop would succeed without checking
	// much.
	ASSERT_GT(cases.size(), 300u);
	for(const WYCHEPROOF_CASE& c : cases) {
		SCOPED_TRACE(c.Name());
		BYTES key = c.Bytes("key"), iv = c.Bytes("iv"), aad = c.Bytes("aad"), msg = c.Bytes("msg");
		BYTES ct = c.Bytes("ct"), tag = c.Bytes("tag");
		GCM gcm;
		ASSERT_TRUE(gcm.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8)));
		// The result is kept instead of asserted because vectors with an empty IV are expected to
		// fail here. The SetAAD result is ignored for the same reason.
		bool started = gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size()));
		gcm.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size()));
		BYTES out(ct.size(), 0x33);
		// Open gets no tag length, so a tag of another size must not be passed to it and counts as
		// not opened.
		bool opened =
		    tag.size() == 16 && gcm.Open(ct.data(), out.data(), static_cast<std::uint32_t>(ct.size()), tag.data());
		EXPECT_EQ(opened, c.Valid());
		if(c.Valid()) {
			EXPECT_BYTES_EQ(msg, out);
			SEALED s = RunGcm(true, key, iv, aad, msg);
			EXPECT_BYTES_EQ(ct, s.text);
			EXPECT_BYTES_EQ(tag, s.tag);
		}
		else {
			EXPECT_BYTES_EQ(BYTES(ct.size(), 0), out);
			// An empty IV has to be refused by SetIV itself, not merely end in a tag mismatch
			// later.
			if(iv.empty()) {
				EXPECT_FALSE(started);
			}
		}
	}
}

// The path is picked in SetKey and stays with the object: slow is keyed while the switch is on,
// and must still report the portable path after it is off again.
TEST(GcmDispatch, PclmulPathIsChosenWhenPresentAndAgreesWithTheTable)
{
	BYTES key(16, 5);
	GCM fast, slow;
	fast.SetKey(key.data(), 128);
	ForcePortableCrypto(true);
	slow.SetKey(key.data(), 128);
	ForcePortableCrypto(false);
	EXPECT_EQ(slow.Path(), CRYPTO_PATH::kPortable);
	// Without the instructions both objects are portable, and the comparison below then holds
	// trivially.
	EXPECT_EQ(fast.Path(), UsePclmul() ? CRYPTO_PATH::kHardware : CRYPTO_PATH::kPortable);
	std::mt19937 rng(128);
	for(int i = 0; i < 200; i++) {
		BYTES x = RandomBytesFor(rng, 16), in = RandomBytesFor(rng, 16);
		// Multiply works on its first argument in place, so each object gets its own copy of x.
		// Both have the same key and therefore the same hash key, so the products must be equal.
		BYTES a = x, b = x;
		fast.Multiply(a.data(), in.data());
		slow.Multiply(b.data(), in.data());
		ASSERT_EQ(a, b);
	}
}

// A name counts when it begins with GCMAES in either case, whatever follows. One letter less, the
// parts in another order, or a null pointer is refused.
TEST(Gcm, NameRecognition)
{
	EXPECT_TRUE(IsGcmName("GCMAES"));
	EXPECT_TRUE(IsGcmName("gcmaes128"));
	EXPECT_TRUE(IsGcmName("GcmAes-whatever"));
	EXPECT_FALSE(IsGcmName("GCMAE"));
	EXPECT_FALSE(IsGcmName("GCM"));
	EXPECT_FALSE(IsGcmName("AES-GCM"));
	EXPECT_FALSE(IsGcmName(nullptr));
}

} // namespace
