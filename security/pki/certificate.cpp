/*
 * Builds, signs and checks RSA certificates and moves them between memory, DER, PEM and files.
 * Writing goes from the inside out: the helpers append DER elements to a string, SaveTbs assembles
 * the signed part from the fields, and SaveDer adds the signature and keeps the result in `whole`.
 * Signing and checking meet in tbsDigest, which SignData or LoadDer fills and which Sign and
 * VerifySignature then read. After a field changes, the order is SaveTbs, SignData, SaveDer, as in
 * CreateSelfSigned. Verify climbs the issuerRecord links, which the caller sets and keeps alive.
 */
#include "security/pki/certificate.h"

#include <cstring>

#include "base/atomic_file.h"
#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"
#include "security/crypto/sha512.h"
#include "security/pki/pem.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"

namespace {

// Depth 0 is the certificate being verified, so a path may hold eleven certificates. The limit
// also ends the recursion when issuerRecord links form a ring.
constexpr int kMaxChainDepth = 10;

// A Name attribute value: PrintableString when every character allows it, IA5String for
// the e-mail address, UTF8String otherwise (RFC 5280 section 4.1.2.4).
int StringTag(std::string_view value, bool email)
{
	if(email)
		return 0x16;
	for(unsigned char c : value) {
		bool printable = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
		                 std::strchr(" '()+,-./:=?", c);
		// strchr also finds the NUL that ends its set, so a zero byte would count as printable
		// without the second test.
		if(!printable || c == 0)
			return 0x0C;
	}
	return 0x13;
}

void DerWriteNameAttribute(std::string& der, const char* oid, const std::string& value, bool email = false)
{
	// An empty attribute leaves no trace in the Name. A country of "US" becomes 31 0B 30 09 06 03
	// 55 04 06 13 02 55 53: a SET around a SEQUENCE of OID and string.
	if(value.empty())
		return;
	std::string atv;
	DerWriteTlv(atv, 0x06, DerEncodeOid(oid));
	DerWriteTlv(atv, StringTag(value, email), value);
	std::string seq;
	DerWriteTlv(seq, 0x30, atv);
	DerWriteTlv(der, 0x31, seq);
}

void DerWriteName(std::string& der, const CERT_NAME& name)
{
	std::string rdns;
	DerWriteNameAttribute(rdns, "2.5.4.6", name.country);
	DerWriteNameAttribute(rdns, "2.5.4.3", name.commonName);
	DerWriteNameAttribute(rdns, "2.5.4.10", name.organization);
	DerWriteNameAttribute(rdns, "2.5.4.11", name.unit);
	DerWriteNameAttribute(rdns, "1.2.840.113549.1.9.1", name.email, true);
	DerWriteTlv(der, 0x30, rdns);
}

// Validity dates through 2049 are UTCTime, later ones GeneralizedTime (RFC 5280
// section 4.1.2.5).
void DerWriteTime(std::string& der, const DER_TIME& t, char zone)
{
	// A UTCTime has a two-digit year, which DerParseTime maps to 1950 through 2049; years on
	// either side need the four-digit form.
	if(t.year >= 1950 && t.year < 2050) {
		DerWriteUtcTime(der, t, zone);
		return;
	}
	std::string text(15, '\0');
	// The 14 digits end with a NUL at index 14, which the zone letter then replaces:
	// "20500101000000Z".
	std::snprintf(text.data(), 16, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
	text[14] = zone;
	DerWriteTlv(der, 0x18, text);
}

void DerWriteAlgorithm(std::string& der, std::int32_t id)
{
	DerWriteAlgorithmIdentifier(der, AlgorithmOid(id));
}

void DerWritePublicKeyInfo(std::string& der, std::int32_t keyAlgorithm, const std::string& modulus, std::int32_t e)
{
	std::string key;
	DerWriteUnsigned(key, modulus);
	// The cast to 32 bits comes first, so that widening to 64 bits cannot sign-extend the value.
	DerWriteInteger(key, static_cast<std::uint32_t>(e));
	std::string rsaKey;
	DerWriteTlv(rsaKey, 0x30, key);
	std::string spki;
	DerWriteAlgorithm(spki, keyAlgorithm);
	// The zero byte in front is the BIT STRING's count of unused bits; ReadPublicKey insists on
	// it.
	DerWriteTlv(spki, 0x03, std::string(1, '\0') + rsaKey);
	DerWriteTlv(der, 0x30, spki);
}

void DerWriteExtension(std::string& der, const char* oid, bool critical, std::string_view value)
{
	std::string ext;
	DerWriteTlv(ext, 0x06, DerEncodeOid(oid));
	// DER leaves out a field that equals its default, so a FALSE flag is not written.
	if(critical)
		DerWriteTlv(ext, 0x01, std::string(1, '\xFF'));
	DerWriteTlv(ext, 0x04, value);
	DerWriteTlv(der, 0x30, ext);
}

// Unlisted ids fall through to SHA-256, so the callers test the id with SignsWithSupportedHash or
// IsRsaSignatureAlgorithm first.
RSA_HASH HashOf(std::int32_t algorithm)
{
	switch(algorithm) {
	case kAlgSha1:
	case kAlgSha1WithRsa: return RSA_HASH::kSha1;
	case kAlgSha384:
	case kAlgSha384WithRsa: return RSA_HASH::kSha384;
	case kAlgSha512:
	case kAlgSha512WithRsa: return RSA_HASH::kSha512;
	default: return RSA_HASH::kSha256;
	}
}

// Signing also takes the bare hash ids, while VerifySignature accepts just the combined RSA ids.
bool SignsWithSupportedHash(std::int32_t algorithm)
{
	return algorithm == kAlgSha1 || algorithm == kAlgSha1WithRsa || algorithm == kAlgSha256 ||
	       algorithm == kAlgSha256WithRsa || algorithm == kAlgSha384 || algorithm == kAlgSha384WithRsa ||
	       algorithm == kAlgSha512 || algorithm == kAlgSha512WithRsa;
}

// The signature algorithms a certificate's signature is checked with.
bool IsRsaSignatureAlgorithm(std::int32_t algorithm)
{
	return algorithm == kAlgSha1WithRsa || algorithm == kAlgSha256WithRsa || algorithm == kAlgSha384WithRsa ||
	       algorithm == kAlgSha512WithRsa;
}

} // namespace

std::string CERTIFICATE::SaveTbs() const
{
	std::string body;
	// version [0] EXPLICIT INTEGER
	std::string v;
	DerWriteInteger(v, static_cast<std::uint32_t>(version));
	DerWriteTlv(body, 0xA0, v);
	DerWriteInteger(body, serial);
	DerWriteAlgorithm(body, signatureAlgorithm);
	DerWriteName(body, issuer);
	std::string validity;
	// A zone that was never set is 0, which would put a NUL byte into the time text.
	DerWriteTime(validity, notBefore, notBeforeZone ? notBeforeZone : 'Z');
	DerWriteTime(validity, notAfter, notAfterZone ? notAfterZone : 'Z');
	DerWriteTlv(body, 0x30, validity);
	DerWriteName(body, subject);
	DerWritePublicKeyInfo(body, keyAlgorithm, modulus, exponent);

	std::string extensions;
	// basicConstraints: cA TRUE for an authority; the DEFAULT FALSE is left out otherwise.
	std::string bc, bcContent;
	if(certificateAuthority)
		DerWriteTlv(bcContent, 0x01, std::string(1, '\xFF'));
	// An authority gets 30 03 01 01 FF, any other certificate the empty SEQUENCE 30 00.
	DerWriteTlv(bc, 0x30, bcContent);
	DerWriteExtension(extensions, "2.5.29.19", certificateAuthority, bc);
	// keyUsage: digitalSignature (0) and keyEncipherment (2), plus keyCertSign (5) and
	// cRLSign (6) for an authority; a named BIT STRING without trailing zero bits.
	std::string ku;
	// The first byte counts the unused low bits. 0xA6 is 1010 0110, bits 0, 2, 5 and 6 with one
	// unused; 0xA0 is 1010 0000, bits 0 and 2 with five unused.
	DerWriteTlv(ku, 0x03, certificateAuthority ? std::string("\x01\xA6", 2) : std::string("\x05\xA0", 2));
	DerWriteExtension(extensions, "2.5.29.15", false, ku);
	std::string extSeq;
	DerWriteTlv(extSeq, 0x30, extensions);
	DerWriteTlv(body, 0xA3, extSeq);

	std::string tbs;
	DerWriteTlv(tbs, 0x30, body);
	return tbs;
}

std::string CERTIFICATE::SaveDer()
{
	// The signed part is encoded afresh from the fields, while the signature is written as it
	// stands, so SignData has to run before this after a change.
	std::string body = SaveTbs();
	DerWriteAlgorithm(body, outerSignatureAlgorithm);
	DerWriteTlv(body, 0x03, std::string(1, '\0') + signature);
	whole.clear();
	DerWriteTlv(whole, 0x30, body);
	return whole;
}

std::string CERTIFICATE::SavePem()
{
	return PemArmour("CERTIFICATE", SaveDer());
}

bool CERTIFICATE::LoadPem(std::string_view text, std::string* outDer, int* counter)
{
	int skip = counter ? *counter : 0;
	PEM_BLOCK block = PemFind(text, "CERTIFICATE");
	// Walks past the blocks already handled, so each call searches the text again from its start.
	for(int i = 0; i < skip && block.found; ++i)
		block = PemFind(text, "CERTIFICATE", block.end);
	if(!block.found) {
		if(counter)
			*counter = 0;
		return false;
	}
	// With three blocks the counter goes 0, 1, 2 and back to 0. It moves before decoding, so a
	// caller can step over a block that fails; the end of the text is shown by the 0, not by the
	// return value.
	if(counter)
		*counter = PemFind(text, "CERTIFICATE", block.end).found ? skip + 1 : 0;
	std::string der;
	if(!Base64Decode(text.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin), der))
		return false;
	// Handed out before parsing, so the caller has the bytes even when LoadDer refuses them.
	if(outDer)
		*outDer = der;
	return LoadDer(der);
}

bool CERTIFICATE::Load(std::string_view text)
{
	return LoadDer(text) || LoadPem(text);
}

bool CERTIFICATE::IsValidAt(std::int64_t unixSeconds) const
{
	if(notBefore.null || notAfter.null)
		return false;
	// Both ends count as valid, so a certificate still passes in the very second of notAfter.
	return notBefore.UnixSeconds() <= unixSeconds && unixSeconds <= notAfter.UnixSeconds();
}

bool CERTIFICATE::IsValidNow(const CLOCK& clock) const
{
	return IsValidAt(clock.UnixNow());
}

bool CERTIFICATE::IsSelfSigned() const
{
	// Compares names alone; VerifyDepth adds the check that the certificate's own key made the
	// signature.
	return issuer == subject;
}

bool CERTIFICATE::CreateSelfSigned(const RSA_PRIVATE_KEY& key, int days, const char* organization, bool sha256,
                                   const char* commonName, const char* country, const CLOCK& clock)
{
	if(organization)
		subject.organization = organization;
	if(commonName)
		subject.commonName = commonName;
	if(country)
		subject.country = country;
	// Copied after the three texts are in place. A unit or e-mail address set on the subject
	// beforehand is kept and copied too.
	issuer = subject;
	certificateAuthority = true;
	version = 2;
	serial = 1;
	std::int64_t now = clock.UnixNow();
	notBefore = DER_TIME::FromUnix(now);
	// A negative count also gets the 14 days (1209600 seconds). The 64-bit product keeps large
	// counts from overflowing.
	notAfter = DER_TIME::FromUnix(now + (days > 0 ? std::int64_t{days} * 86400 : 1209600));
	notBeforeZone = notAfterZone = 'Z';
	keyAlgorithm = kAlgRsaEncryption;
	signatureAlgorithm = outerSignatureAlgorithm = sha256 ? kAlgSha256WithRsa : kAlgSha1WithRsa;
	std::size_t first = key.n.find_first_not_of('\0');
	modulus = first == std::string::npos ? std::string() : key.n.substr(first);
	exponent = key.e;
	// The fields above must be final here, because the digest covers them and Sign checks its
	// result with the modulus and exponent just set.
	std::string tbs = SaveTbs();
	if(!SignData(reinterpret_cast<const std::uint8_t*>(tbs.data()), static_cast<std::uint32_t>(tbs.size()), key))
		return false;
	(void)SaveDer();
	return true;
}

bool CERTIFICATE::Sign(const RSA_PRIVATE_KEY& key)
{
	if(!SignsWithSupportedHash(signatureAlgorithm))
		return false;
	RSA_HASH hash = HashOf(signatureAlgorithm);
	std::string_view digest(reinterpret_cast<const char*>(tbsDigest), DigestLength(signatureAlgorithm));
	std::string s = RsaPkcs1Sign(key, hash, digest);
	// The check fails when the key does not belong to this certificate's modulus, and the previous
	// signature then stays in place.
	if(s.empty() || !RsaPkcs1Verify(modulus, static_cast<std::uint32_t>(exponent), hash, digest, s))
		return false;
	signature = std::move(s);
	return true;
}

bool CERTIFICATE::SignData(const std::uint8_t* data, std::uint32_t length, const RSA_PRIVATE_KEY& key)
{
	// Digests shorter than 64 bytes leave zeros behind them instead of the tail of an earlier,
	// longer one.
	std::memset(tbsDigest, 0, sizeof tbsDigest);
	if(!SignsWithSupportedHash(signatureAlgorithm))
		return false;
	switch(HashOf(signatureAlgorithm)) {
	case RSA_HASH::kSha1: Sha1(tbsDigest, data, length); break;
	case RSA_HASH::kSha256: Sha256(tbsDigest, data, length); break;
	case RSA_HASH::kSha384: Sha384(tbsDigest, data, length); break;
	case RSA_HASH::kSha512: Sha512(tbsDigest, data, length); break;
	}
	return Sign(key);
}

bool CERTIFICATE::VerifySignature(std::string_view issuerModulus, std::int32_t issuerExponent) const
{
	if(!IsRsaSignatureAlgorithm(outerSignatureAlgorithm))
		return false;
	// tbsDigest was made with the inner id but its length comes from the outer one, so the two
	// must agree.
	if(outerSignatureAlgorithm != signatureAlgorithm || issuerExponent <= 0)
		return false;
	RSA_HASH hash = HashOf(outerSignatureAlgorithm);
	std::string_view digest(reinterpret_cast<const char*>(tbsDigest), DigestLength(outerSignatureAlgorithm));
	return RsaPkcs1Verify(issuerModulus, static_cast<std::uint32_t>(issuerExponent), hash, digest, signature);
}

bool CERTIFICATE::VerifyDepth(const std::string* issuerModulus, std::int32_t issuerExponent, const CLOCK& clock,
                              int depth) const
{
	if(!IsValidNow(clock) || depth > kMaxChainDepth)
		return false;
	// A key given by the caller settles the matter: the issuerRecord links are then neither
	// followed nor checked.
	if(issuerModulus)
		return VerifySignature(*issuerModulus, issuerExponent);
	if(issuerRecord) {
		// Only a certificate authority may sign other certificates (RFC 5280 4.2.1.9).
		const CERTIFICATE& up = *issuerRecord;
		// The issuer's own chain is checked before its key is used. The last record must be
		// self-signed with a null issuerRecord; one linked to itself would run into the depth
		// limit and fail.
		return up.certificateAuthority && up.subject == issuer && up.VerifyDepth(nullptr, 0, clock, depth + 1) &&
		       VerifySignature(up.modulus, up.exponent);
	}
	if(IsSelfSigned())
		return VerifySignature(modulus, exponent);
	return false;
}

bool CERTIFICATE::Verify(const std::string* issuerModulus, std::int32_t issuerExponent, const CLOCK& clock) const
{
	return VerifyDepth(issuerModulus, issuerExponent, clock, 0);
}

bool CERTIFICATE::LoadPemFile(const std::string& path)
{
	std::string text;
	// The leading :: picks the free function, which the member LoadFile would otherwise hide.
	return ::LoadFile(path, text) && LoadPem(text);
}

bool CERTIFICATE::LoadDerFile(const std::string& path)
{
	std::string der;
	return ::LoadFile(path, der) && LoadDer(der);
}

bool CERTIFICATE::LoadFile(const std::string& path)
{
	// Subtracting 4 from a shorter path would wrap around and make substr throw. The match is
	// case-sensitive, so ".CRT" is read as PEM.
	std::string_view ext = path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : std::string_view();
	if(ext == ".crt" || ext == ".der")
		return LoadDerFile(path);
	return LoadPemFile(path);
}

bool CERTIFICATE::SavePemFile(const std::string& path)
{
	return SaveFileAtomic(path, SavePem());
}

std::vector<CERTIFICATE> LoadPemBundle(std::string_view text, std::size_t* outRefused)
{
	std::vector<CERTIFICATE> certs;
	std::size_t refused = 0;
	// The search resumes after the current block, so a bad one costs only itself. Callers that
	// point issuerRecord into the returned vector must do so once it no longer grows.
	for(PEM_BLOCK block = PemFind(text, "CERTIFICATE"); block.found; block = PemFind(text, "CERTIFICATE", block.end)) {
		std::string der;
		CERTIFICATE cert;
		if(Base64Decode(text.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin), der) && cert.LoadDer(der))
			certs.push_back(std::move(cert));
		else
			++refused;
	}
	if(outRefused)
		*outRefused = refused;
	return certs;
}
