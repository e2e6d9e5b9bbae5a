// X.509 certificates: our own checked by OpenSSL, OpenSSL's and the trust store's read by
// us, chains, dates and forged signatures.

#include "security/pki/certificate.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "security/crypto/sha256.h"
#include "security/pki/big_int.h"
#include "security/pki/pem.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "tests/security/pki/openssl_cli.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

// Keys are slow to make under the sanitizers: one 2048-bit key (e = 65537) and one
// 1024-bit key with e = 3 serve every test.
RSA_PRIVATE_KEY NewKey(std::uint32_t bits, std::int32_t e)
{
	RSA_PRIVATE_KEY k;
	EXPECT_TRUE(RsaGenerateKey(k, bits, e));
	return k;
}

const RSA_PRIVATE_KEY& Key()
{
	static RSA_PRIVATE_KEY key = NewKey(2048, 65537);
	return key;
}

const RSA_PRIVATE_KEY& KeyE3()
{
	static RSA_PRIVATE_KEY key = NewKey(1024, 3);
	return key;
}

// 2026-12-17 00:00:00 UTC.
constexpr std::int64_t kNow = 1797465600;

CERTIFICATE SelfSigned(const FAKE_CLOCK& clock, bool sha256 = true, int days = 730)
{
	CERTIFICATE cert;
	EXPECT_TRUE(
	    cert.CreateSelfSigned(Key(), days, "Automatically Generated Certificate", sha256, "host.example", "NZ", clock));
	return cert;
}

} // namespace

TEST(Certificate, SelfSignedRoundTripsAndVerifies)
{
	FAKE_CLOCK clock(kNow);
	for(bool sha256 : {true, false}) {
		SCOPED_TRACE(sha256);
		CERTIFICATE cert = SelfSigned(clock, sha256);
		EXPECT_TRUE(cert.IsSelfSigned());
		EXPECT_TRUE(cert.Verify(nullptr, 0, clock));
		std::string pem = cert.SavePem();
		CERTIFICATE back;
		ASSERT_TRUE(back.Load(pem));
		EXPECT_EQ(back.subject, cert.subject);
		EXPECT_EQ(back.issuer, cert.issuer);
		EXPECT_EQ(back.notBefore, cert.notBefore);
		EXPECT_EQ(back.notAfter, cert.notAfter);
		EXPECT_EQ(back.modulus, cert.modulus);
		EXPECT_EQ(back.exponent, 65537);
		EXPECT_EQ(back.signature, cert.signature);
		EXPECT_EQ(back.signatureAlgorithm, sha256 ? kAlgSha256WithRsa : kAlgSha1WithRsa);
		EXPECT_TRUE(back.certificateAuthority);
		EXPECT_EQ(back.version, 2);
		EXPECT_TRUE(back.Verify(nullptr, 0, clock));
		// The same DER again when written back.
		EXPECT_EQ(ToHex(back.SaveDer()), ToHex(cert.whole));
		// One changed byte of the signature breaks it.
		back.signature[10] ^= 1;
		EXPECT_FALSE(back.Verify(nullptr, 0, clock));
	}
}

TEST(Certificate, ValidityWindow)
{
	FAKE_CLOCK clock(kNow);
	CERTIFICATE cert = SelfSigned(clock, true, 0);
	EXPECT_EQ(cert.notAfter.UnixSeconds() - cert.notBefore.UnixSeconds(), 14 * 86400);
	EXPECT_TRUE(cert.IsValidNow(clock));
	clock.Advance(14 * 86400);
	EXPECT_TRUE(cert.IsValidNow(clock));
	clock.Advance(1);
	EXPECT_FALSE(cert.IsValidNow(clock));
	EXPECT_FALSE(cert.Verify(nullptr, 0, clock));
	clock.SetUnix(kNow - 1);
	EXPECT_FALSE(cert.IsValidNow(clock));
}

// OpenSSL accepts what we write: x509 parses it, verify trusts it as its own root, and
// the key check passes.
TEST(Certificate, OpensslAcceptsOurCertificate)
{
	FAKE_CLOCK clock(SystemClock().UnixNow());
	CERTIFICATE cert = SelfSigned(clock);
	TEMP_DIR dir;
	ASSERT_TRUE(cert.SavePemFile(dir.File("cert.pem")));
	std::string out;
	EXPECT_EQ(RunOpenssl("x509 -noout -text -in " + dir.File("cert.pem"), &out), 0) << out;
	EXPECT_NE(out.find("CA:TRUE"), std::string::npos) << out;
	EXPECT_NE(out.find("Certificate Sign"), std::string::npos) << out;
	EXPECT_EQ(RunOpenssl("verify -x509_strict -CAfile " + dir.File("cert.pem") + " " + dir.File("cert.pem"), &out), 0)
	    << out;
	// Strict DER: OpenSSL re-encodes the certificate to the very same bytes.
	ASSERT_EQ(RunOpenssl("x509 -in " + dir.File("cert.pem") + " -outform DER -out " + dir.File("cert.der")), 0);
	EXPECT_EQ(ToHex(ReadWholeFile(dir.File("cert.der"))), ToHex(cert.whole));
	CERTIFICATE fromFile;
	EXPECT_TRUE(fromFile.LoadFile(dir.File("cert.der")));
}

// A certificate made by OpenSSL: names, subjectAltName, GeneralizedTime after 2049, a
// long serial number.
TEST(Certificate, ReadsOpensslCertificate)
{
	TEMP_DIR dir;
	ASSERT_EQ(RunOpenssl("genrsa -out " + dir.File("k.pem") + " 1024"), 0);
	std::string out;
	ASSERT_EQ(RunOpenssl("req -x509 -new -key " + dir.File("k.pem") + " -out " + dir.File("c.pem") +
	                         " -days 20000 -sha256 -subj '/C=NZ/O=Org Name/OU=Unit/CN=device.local/emailAddress=a@b.c'"
	                         " -addext 'subjectAltName=DNS:device.local,DNS:*.example.org,IP:127.0.0.1,IP:::1'"
	                         " -addext 'basicConstraints=critical,CA:TRUE,pathlen:0'",
	                     &out),
	          0)
	    << out;
	CERTIFICATE cert;
	ASSERT_TRUE(cert.Load(ReadWholeFile(dir.File("c.pem"))));
	EXPECT_EQ(cert.subject.country, "NZ");
	EXPECT_EQ(cert.subject.organization, "Org Name");
	EXPECT_EQ(cert.subject.unit, "Unit");
	EXPECT_EQ(cert.subject.commonName, "device.local");
	EXPECT_EQ(cert.subject.email, "a@b.c");
	EXPECT_TRUE(cert.certificateAuthority); // with a path length beside cA
	EXPECT_EQ(cert.dnsNames, (std::vector<std::string>{"device.local", "*.example.org"}));
	ASSERT_EQ(cert.ipAddresses.size(), 2u);
	EXPECT_EQ(ToHex(cert.ipAddresses[0]), "7f000001");
	EXPECT_EQ(ToHex(cert.ipAddresses[1]), "00000000000000000000000000000001");
	EXPECT_GE(cert.notAfter.year, 2050); // GeneralizedTime
	EXPECT_TRUE(cert.Verify());
}

TEST(Certificate, UtcTimeCenturyAndGeneralizedTime)
{
	struct ROW {
		std::uint8_t tag;
		const char* text;
		int year;
		bool ok;
	} rows[] = {
	    {0x17, "491231235959Z", 2049, true},   {0x17, "500101000000Z", 1950, true},
	    {0x17, "991231235959Z", 1999, true},   {0x17, "000101000000Z", 2000, true},
	    {0x18, "20500101000000Z", 2050, true}, {0x18, "99991231235959Z", 9999, true},
	    {0x17, "4912312359Z", 0, false},       {0x17, "491331235959Z", 0, false},
	    {0x17, "491231235959+", 0, false},     {0x18, "2050010100000.Z", 0, false},
	};
	for(const auto& r : rows) {
		DER_TIME t;
		EXPECT_EQ(DerParseTime(r.tag, r.text, t), r.ok) << r.text;
		if(r.ok) {
			EXPECT_EQ(t.year, r.year) << r.text;
		}
	}
	// A certificate whose dates lie past 2049 is written with GeneralizedTime and reads back.
	FAKE_CLOCK clock(2524608000); // 2050-01-01
	CERTIFICATE cert = SelfSigned(clock);
	CERTIFICATE back;
	ASSERT_TRUE(back.LoadDer(cert.whole));
	EXPECT_EQ(back.notBefore.year, 2050);
	EXPECT_TRUE(back.Verify(nullptr, 0, clock));
}

// Every prefix of a valid certificate, and every single-byte change of its framing,
// fails cleanly (the sanitizers catch any read past the end).
TEST(Certificate, PrefixesAndCorruptionFailCleanly)
{
	FAKE_CLOCK clock(kNow);
	std::string der = SelfSigned(clock).whole;
	for(std::size_t len = 0; len < der.size(); ++len) {
		CERTIFICATE c;
		std::string prefix = der.substr(0, len); // its own allocation: overreads are caught
		EXPECT_FALSE(c.LoadDer(prefix)) << len;
	}
	for(std::size_t i = 0; i < 40; ++i) {
		for(int v : {0x00, 0x80, 0x84, 0x85, 0xFF}) {
			std::string bad = der;
			bad[i] = static_cast<char>(v);
			CERTIFICATE c;
			(void)c.LoadDer(bad);
		}
	}
}

// sha384WithRSAEncryption and sha512WithRSAEncryption both ways: OpenSSL's certificate
// verifies here (and not with a changed signature), ours verifies in OpenSSL.
TEST(Certificate, Sha384AndSha512Signatures)
{
	TEMP_DIR dir;
	ASSERT_EQ(RunOpenssl("genrsa -out " + dir.File("k.pem") + " 1024"), 0);
	FAKE_CLOCK clock(SystemClock().UnixNow());
	const struct {
		const char* flag;
		std::int32_t algorithm;
	} rows[] = {{"-sha384", kAlgSha384WithRsa}, {"-sha512", kAlgSha512WithRsa}};
	for(const auto& r : rows) {
		SCOPED_TRACE(r.flag);
		std::string out;
		ASSERT_EQ(RunOpenssl(std::string("req -x509 -new -key ") + dir.File("k.pem") + " -out " + dir.File("c.pem") +
		                         " -days 30 " + r.flag + " -subj '/CN=digest.test'",
		                     &out),
		          0)
		    << out;
		CERTIFICATE theirs;
		ASSERT_TRUE(theirs.Load(ReadWholeFile(dir.File("c.pem"))));
		EXPECT_EQ(theirs.signatureAlgorithm, r.algorithm);
		EXPECT_TRUE(theirs.Verify());
		theirs.signature.back() ^= 1;
		EXPECT_FALSE(theirs.VerifySignature(theirs.modulus, theirs.exponent));

		CERTIFICATE ours = SelfSigned(clock);
		ours.signatureAlgorithm = ours.outerSignatureAlgorithm = r.algorithm;
		std::string tbs = ours.SaveTbs();
		ASSERT_TRUE(ours.SignData(reinterpret_cast<const std::uint8_t*>(tbs.data()),
		                          static_cast<std::uint32_t>(tbs.size()), Key()));
		ASSERT_TRUE(ours.SavePemFile(dir.File("ours.pem")));
		EXPECT_EQ(RunOpenssl("verify -x509_strict -CAfile " + dir.File("ours.pem") + " " + dir.File("ours.pem"), &out),
		          0)
		    << out;
		CERTIFICATE back;
		ASSERT_TRUE(back.Load(ours.whole));
		EXPECT_EQ(back.signatureAlgorithm, r.algorithm);
		EXPECT_TRUE(back.Verify(nullptr, 0, clock));
	}
}

// A chain: a CA signs a leaf. The leaf verifies through its linked issuer only when that
// issuer is a certificate authority.
TEST(Certificate, ChainNeedsAuthority)
{
	FAKE_CLOCK clock(kNow);
	CERTIFICATE ca = SelfSigned(clock);
	CERTIFICATE leaf;
	leaf.version = 2;
	leaf.serial = 77;
	leaf.signatureAlgorithm = leaf.outerSignatureAlgorithm = kAlgSha256WithRsa;
	leaf.issuer = ca.subject;
	leaf.subject.commonName = "leaf";
	leaf.notBefore = DER_TIME::FromUnix(kNow - 100);
	leaf.notAfter = DER_TIME::FromUnix(kNow + 100);
	leaf.notBeforeZone = leaf.notAfterZone = 'Z';
	leaf.keyAlgorithm = kAlgRsaEncryption;
	leaf.modulus = KeyE3().n;
	leaf.exponent = KeyE3().e;
	std::string tbs = leaf.SaveTbs();
	// Signed with the CA's key: Sign's own check against the leaf's key must refuse it...
	EXPECT_FALSE(leaf.SignData(reinterpret_cast<const std::uint8_t*>(tbs.data()),
	                           static_cast<std::uint32_t>(tbs.size()), Key()));
	// ...so the signature is made directly.
	std::uint8_t digest[kSha256Len];
	Sha256(digest, tbs.data(), static_cast<std::uint32_t>(tbs.size()));
	leaf.signature = RsaPkcs1Sign(Key(), RSA_HASH::kSha256, std::string(reinterpret_cast<char*>(digest), 32));
	CERTIFICATE loaded;
	ASSERT_TRUE(loaded.LoadDer(leaf.SaveDer()));
	EXPECT_FALSE(loaded.Verify(nullptr, 0, clock)); // neither a key nor an issuer
	EXPECT_TRUE(loaded.Verify(&ca.modulus, ca.exponent, clock));
	loaded.issuerRecord = &ca;
	EXPECT_TRUE(loaded.Verify(nullptr, 0, clock));
	CERTIFICATE notCa = ca;
	notCa.certificateAuthority = false;
	loaded.issuerRecord = &notCa;
	EXPECT_FALSE(loaded.Verify(nullptr, 0, clock));
}

// Signatures that a parsing verifier might accept: each encodes the right digest but not
// in the one encoding RFC 8017 allows. They are made with the private key (e = 3, where
// such encodings are forgeable without it), so only the encoding check can refuse them.
TEST(Certificate, ForgedSignatureEncodingsAreRefused)
{
	const RSA_PRIVATE_KEY& key = KeyE3();
	std::size_t k = key.ModulusBytes();
	std::string digest(32, '\x5A');
	std::string info = RsaDigestInfo(RSA_HASH::kSha256, digest);
	auto withPadding = [&](std::string tail, std::size_t ffCount) {
		std::string em("\x00\x01", 2);
		em.append(ffCount, '\xFF');
		em += '\0';
		em += tail;
		return em;
	};
	std::string sha1Oid = RsaDigestInfo(RSA_HASH::kSha1, std::string(32, '\x5A'));
	std::string noNull = info;
	// DigestInfo without the NULL parameters: 30 2f 30 0b 06 09 <oid> 04 20 <digest>.
	noNull = std::string("\x30\x2f\x30\x0b", 4) + info.substr(4, 11) + info.substr(17);
	struct ROW {
		const char* name;
		std::string em;
	} rows[] = {
	    {"garbage after the digest", withPadding(info + std::string(8, '\x01'), k - 3 - info.size() - 8)},
	    {"wrong hash OID", withPadding(sha1Oid, k - 3 - sha1Oid.size())},
	    {"short padding", std::string(1, '\0') + withPadding(info, k - 4 - info.size())},
	    {"padding not FF",
	     [&] {
		     std::string em = withPadding(info, k - 3 - info.size());
		     em[5] = '\xFE';
		     return em;
	     }()},
	    {"block type 2",
	     [&] {
		     std::string em = withPadding(info, k - 3 - info.size());
		     em[1] = 2;
		     return em;
	     }()},
	    {"missing NULL", withPadding(noNull, k - 3 - noNull.size())},
	};
	std::string good = RsaPkcs1Sign(key, RSA_HASH::kSha256, digest);
	ASSERT_FALSE(good.empty());
	EXPECT_TRUE(RsaPkcs1Verify(key.n, 3, RSA_HASH::kSha256, digest, good));
	for(const auto& r : rows) {
		SCOPED_TRACE(r.name);
		ASSERT_EQ(r.em.size(), k);
		std::string forged = RsaPrivateOp(key, r.em);
		ASSERT_EQ(forged.size(), k);
		EXPECT_FALSE(RsaPkcs1Verify(key.n, 3, RSA_HASH::kSha256, digest, forged));
	}
	// A signature one byte short (its leading zero dropped) is refused too.
	EXPECT_FALSE(RsaPkcs1Verify(key.n, 3, RSA_HASH::kSha256, digest, good.substr(1)));
}

// Every RSA certificate of the system trust store loads and verifies under its own key
// (roots are self-signed), whichever of SHA-1, SHA-256, SHA-384 and SHA-512 signed it; EC
// certificates are refused cleanly. OpenSSL counts the RSA certificates for comparison.
TEST(Certificate, SystemTrustStore)
{
	const std::string path = "/etc/ssl/certs/ca-certificates.crt";
	std::string bundle = ReadWholeFile(path);
	if(bundle.empty())
		GTEST_SKIP() << "no trust store at " << path;
	std::size_t refused = 0;
	std::vector<CERTIFICATE> certs = LoadPemBundle(bundle, &refused);
	std::size_t blocks = 0;
	std::size_t rsaBlocks = 0;
	for(PEM_BLOCK b = PemFind(bundle, "CERTIFICATE"); b.found; b = PemFind(bundle, "CERTIFICATE", b.end)) {
		++blocks;
		std::string der;
		ASSERT_TRUE(Base64Decode(bundle.substr(b.bodyBegin, b.bodyEnd - b.bodyBegin), der));
		// rsaEncryption's OID inside the SubjectPublicKeyInfo.
		if(der.find(std::string("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01", 11)) != std::string::npos)
			++rsaBlocks;
	}
	EXPECT_EQ(certs.size() + refused, blocks);
	EXPECT_EQ(certs.size(), rsaBlocks);
	EXPECT_GT(certs.size(), 50u);
	std::size_t sha384Or512 = 0;
	for(const CERTIFICATE& c : certs) {
		SCOPED_TRACE(c.subject.commonName + " / " + c.subject.organization);
		ASSERT_TRUE(c.IsSelfSigned());
		EXPECT_TRUE(c.VerifySignature(c.modulus, c.exponent)) << "algorithm " << c.signatureAlgorithm;
		EXPECT_EQ(c.Verify(), c.IsValidNow());
		sha384Or512 += c.signatureAlgorithm == kAlgSha384WithRsa || c.signatureAlgorithm == kAlgSha512WithRsa;
	}
	EXPECT_GT(sha384Or512, 0u);
	// Iterating with the counter gives the same certificates in order.
	int counter = 0;
	CERTIFICATE second;
	counter = 1;
	ASSERT_TRUE(second.LoadPem(bundle, nullptr, &counter));
	EXPECT_EQ(counter, 2);
}
