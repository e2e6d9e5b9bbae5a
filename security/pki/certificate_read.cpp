// Reading an X.509 certificate (RFC 5280 section 4.1) from DER.
//
// Certificate  ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue BIT STRING }
// TBSCertificate ::= SEQUENCE { [0] version, serialNumber, signature AlgorithmIdentifier,
//     issuer Name, validity SEQUENCE { notBefore, notAfter }, subject Name,
//     subjectPublicKeyInfo, [1] issuerUniqueID, [2] subjectUniqueID, [3] extensions }

#include "security/pki/certificate.h"

#include <cstring>

#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"
#include "security/crypto/sha512.h"
#include "security/pki/rsa.h"

namespace {

// Ties an id to its dotted OID, so that one table serves both directions of lookup. It also names
// algorithms that VerifySignature does not accept; they are recognised here and refused there.
struct ALGORITHM {
	std::int32_t id;
	const char* oid;
};

// The algorithm table; a lookup answers the first match.
const ALGORITHM kAlgorithms[] = {
    {1, "1.2.840.113549.1.1.1"},    {20, "1.2.840.113549.1.1.5"},  {17, "1.2.840.113549.1.1.11"},
    {18, "1.2.840.113549.1.1.12"},  {19, "1.2.840.113549.1.1.13"}, {6, "1.2.840.113549.2.5"},
    {8, "1.3.14.3.2.26"},           {9, "2.16.840.1.101.3.4.2.1"}, {10, "2.16.840.1.101.3.4.2.2"},
    {11, "2.16.840.1.101.3.4.2.3"}, {12, "1.2.840.10045.4.3.2"},   {13, "1.2.840.10045.4.3.0"},
    {15, "1.2.840.10045.4.3.3"},    {16, "1.2.840.10045.4.3.4"},   {4, "1.2.840.113549.2.2"},
    {5, "1.2.840.113549.2.4"},      {7, "1.3.14.3.2.18"},
};

// Views the bytes from a up to but not including b without copying, so the result lives no longer
// than the buffer. b must not lie before a.
std::string_view View(DER_POS a, DER_POS b)
{
	return std::string_view(reinterpret_cast<const char*>(a), static_cast<std::size_t>(b - a));
}

bool IsOid(std::string_view content, const char* dotted)
{
	return content == DerEncodeOid(dotted);
}

// AlgorithmIdentifier ::= SEQUENCE { algorithm OID, parameters ANY OPTIONAL }
DER_POS ReadAlgorithm(DER_POS p, DER_POS end, std::int32_t& outId)
{
	DER_POS seq, seqEnd, oid, oidEnd;
	DER_POS next = DerEnter(p, end, 0x30, seq, seqEnd);
	if(!next || !DerEnter(seq, seqEnd, 0x06, oid, oidEnd))
		return nullptr;
	// An OID outside the table gives id 0 and still counts as read; the caller decides whether
	// that matters. The parameters are not looked at, since `next` already points past the whole
	// SEQUENCE.
	outId = AlgorithmId(View(oid, oidEnd));
	return next;
}

// Tags in decimal: the three that StringTag writes, 0x0C, 0x13 and 0x16, are 12, 19 and 22 here.
bool IsStringTag(std::uint8_t tag)
{
	switch(tag) {
	case 12:
	case 18:
	case 19:
	case 20:
	case 21:
	case 22:
	case 25:
	case 26:
	case 27:
	case 28:
	case 30: return true;
	default: return false;
	}
}

// Name ::= SEQUENCE OF SET OF SEQUENCE { type OID, value DirectoryString }
DER_POS ReadName(DER_POS p, DER_POS end, CERT_NAME& name)
{
	DER_POS seq, seqEnd;
	DER_POS next = DerEnter(p, end, 0x30, seq, seqEnd);
	if(!next)
		return nullptr;
	// Attributes of other types must be well formed too but are then dropped. When a type occurs
	// twice, the later value replaces the earlier one.
	while(seq < seqEnd) {
		DER_POS set, setEnd;
		seq = DerEnter(seq, seqEnd, 0x31, set, setEnd);
		if(!seq)
			return nullptr;
		while(set < setEnd) {
			DER_POS atv, atvEnd, oid, oidEnd;
			set = DerEnter(set, setEnd, 0x30, atv, atvEnd);
			// DerEnter leaves atv unset when it fails, so the OID is read only if `set` is not
			// null. On success `value` stands on the tag of the attribute's value.
			DER_POS value = set ? DerEnter(atv, atvEnd, 0x06, oid, oidEnd) : nullptr;
			if(!value || value >= atvEnd || !IsStringTag(*value))
				return nullptr;
			std::string text;
			if(!DerReadString(value + 1, atvEnd, &text))
				return nullptr;
			std::string_view type = View(oid, oidEnd);
			if(IsOid(type, "2.5.4.6"))
				name.country = text;
			else if(IsOid(type, "2.5.4.3"))
				name.commonName = text;
			else if(IsOid(type, "2.5.4.10"))
				name.organization = text;
			else if(IsOid(type, "2.5.4.11"))
				name.unit = text;
			else if(IsOid(type, "1.2.840.113549.1.9.1"))
				name.email = text;
		}
	}
	// Points behind the whole Name, where the next field of the signed part begins.
	return next;
}

DER_POS ReadTime(DER_POS p, DER_POS end, DER_TIME& out, char& zone)
{
	// The null test lets a failed earlier step be passed straight in, and the range test must come
	// before the tag is read.
	if(!p || p >= end || (*p != 0x17 && *p != 0x18))
		return nullptr;
	std::uint8_t tag = *p;
	std::string text;
	p = DerReadString(p + 1, end, &text);
	if(!p || !DerParseTime(tag, text, out))
		return nullptr;
	// DerParseTime has accepted only 13 or 15 characters ending in 'Z', so the text is not empty
	// and the zone is 'Z'.
	zone = text.back();
	return p;
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm, subjectPublicKey BIT STRING } holding
// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
DER_POS ReadPublicKey(DER_POS p, DER_POS end, CERTIFICATE& cert)
{
	DER_POS spki, spkiEnd, bits, bitsEnd, key, keyEnd;
	DER_POS next = DerEnter(p, end, 0x30, spki, spkiEnd);
	if(!next)
		return nullptr;
	DER_POS q = ReadAlgorithm(spki, spkiEnd, cert.keyAlgorithm);
	// The key sits three layers deep: SEQUENCE, BIT STRING, SEQUENCE. The string must hold at
	// least one byte before the unused-bits count is read, and that count must be 0 because the
	// content is whole bytes of DER.
	if(!q || cert.keyAlgorithm != kAlgRsaEncryption || !DerEnter(q, spkiEnd, 0x03, bits, bitsEnd) || bits == bitsEnd ||
	   *bits != 0 || !DerEnter(bits + 1, bitsEnd, 0x30, key, keyEnd))
		return nullptr;
	std::string modulus, exponent;
	// The first read moves `key` on to the exponent, so the order of these tests is the order of
	// the fields.
	if(!DerPeekTag(key, keyEnd, 0x02) || !(key = DerReadString(key + 1, keyEnd, &modulus)) ||
	   !DerPeekTag(key, keyEnd, 0x02) || !DerReadString(key + 1, keyEnd, &exponent))
		return nullptr;
	// Only 0x00 bytes in front (the sign byte, and any a sloppy encoder added) are
	// dropped; every other byte belongs to the modulus.
	std::size_t firstByte = modulus.find_first_not_of('\0');
	// A modulus of nothing but zero bytes, or of no bytes, is refused.
	if(firstByte == std::string::npos)
		return nullptr;
	modulus.erase(0, firstByte);
	if(modulus.size() > kMaxRsaModulusBytes)
		return nullptr;
	std::size_t first = exponent.find_first_not_of('\0');
	// A set top bit in the first byte means a negative INTEGER. At most four significant bytes are
	// taken, and four only with the top bit clear, so that the value fits the signed 32-bit field.
	// An empty exponent stops at the first test, before exponent[0] is read.
	if(first == std::string::npos || (exponent[0] & 0x80) || exponent.size() - first > 4 ||
	   (exponent.size() - first == 4 && (exponent[first] & 0x80)))
		return nullptr;
	std::uint32_t e = 0;
	// 01 00 01 builds up as 1, 256, 65537.
	for(std::size_t i = first; i < exponent.size(); ++i)
		e = e << 8 | static_cast<std::uint8_t>(exponent[i]);
	// Stored only after both numbers have passed, so a refused key leaves these two fields as they
	// were.
	cert.modulus = std::move(modulus);
	cert.exponent = static_cast<std::int32_t>(e);
	return next;
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint INTEGER OPTIONAL }
bool ReadBasicConstraints(std::string_view value, bool& ca)
{
	DER_POS begin = reinterpret_cast<DER_POS>(value.data()), end = begin + value.size(), seq, seqEnd;
	// An absent flag means FALSE, so an empty SEQUENCE reads as a certificate that is no
	// authority.
	ca = false;
	if(!DerEnter(begin, end, 0x30, seq, seqEnd))
		return false;
	if(DerPeekTag(seq, seqEnd, 0x01)) {
		bool flag = false;
		if(!DerReadValue(seq, seqEnd, DER_VALUE_OUT{.boolean = &flag}))
			return false;
		ca = flag;
	}
	return true;
}

// SubjectAltName ::= SEQUENCE OF GeneralName; dNSName [2] and iPAddress [7] are kept.
bool ReadSubjectAltName(std::string_view value, CERTIFICATE& cert)
{
	DER_POS begin = reinterpret_cast<DER_POS>(value.data()), end = begin + value.size(), seq, seqEnd;
	if(!DerEnter(begin, end, 0x30, seq, seqEnd))
		return false;
	while(seq < seqEnd) {
		// The tag is kept before DerReadString moves past the content, since it decides where the
		// content goes. Other kinds of name are passed over.
		std::uint8_t tag = *seq;
		std::string content;
		seq = DerReadString(seq + 1, seqEnd, &content);
		if(!seq)
			return false;
		if(tag == 0x82)
			cert.dnsNames.push_back(content);
		else if(tag == 0x87 && (content.size() == 4 || content.size() == 16))
			cert.ipAddresses.push_back(content);
	}
	return true;
}

// Extensions ::= SEQUENCE OF SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE,
//                                       extnValue OCTET STRING }
bool ReadExtensions(DER_POS p, DER_POS end, CERTIFICATE& cert)
{
	DER_POS seq, seqEnd;
	if(!DerEnter(p, end, 0x30, seq, seqEnd))
		return false;
	while(seq < seqEnd) {
		DER_POS ext, extEnd;
		seq = DerEnter(seq, seqEnd, 0x30, ext, extEnd);
		if(!seq)
			return false;
		// Fresh strings for each extension: DerReadValue appends to the identifier, so a reused
		// one would hold two OIDs run together.
		std::string oid, value;
		bool critical = false;
		DER_POS q = DerReadValue(ext, extEnd, DER_VALUE_OUT{.identifier = &oid});
		// The flag is usually absent because FALSE is its default; `q` then already stands on the
		// OCTET STRING.
		if(DerPeekTag(q, extEnd, 0x01))
			q = DerReadValue(q, extEnd, DER_VALUE_OUT{.boolean = &critical});
		if(!DerPeekTag(q, extEnd, 0x04) || !DerReadString(q + 1, extEnd, &value))
			return false;
		// The value is DER of its own, nested in the OCTET STRING. If one of these two extensions
		// is malformed, the whole certificate is refused.
		if(IsOid(oid, "2.5.29.19") && !ReadBasicConstraints(value, cert.certificateAuthority))
			return false;
		if(IsOid(oid, "2.5.29.17") && !ReadSubjectAltName(value, cert))
			return false;
	}
	return true;
}

} // namespace

// No table entry has id 0, so 0 is free to mean unknown.
std::int32_t AlgorithmId(std::string_view oid)
{
	for(const auto& a : kAlgorithms)
		if(IsOid(oid, a.oid))
			return a.id;
	return 0;
}

std::string AlgorithmOid(std::int32_t id)
{
	for(const auto& a : kAlgorithms)
		if(a.id == id)
			return DerEncodeOid(a.oid);
	return {};
}

// A hash and its RSA signature share a length: 9 and 17 both give 32. Id 1, the RSA key itself,
// has no digest and gives 0.
std::uint32_t DigestLength(std::int32_t id)
{
	switch(id) {
	case 6: return 16;
	case 8:
	case 20: return 20;
	case 9:
	case 17: return 32;
	case 10:
	case 18: return 48;
	case 11:
	case 19: return 64;
	default: return 0;
	}
}

bool CERTIFICATE::ParseTbs(DER_POS p, DER_POS end)
{
	// version [0] EXPLICIT INTEGER: required (a version 1 certificate does not load)
	DER_POS v, vEnd;
	// `p` moves past the version at once, while v and vEnd bound its content, so the end of the
	// INTEGER need not be tracked.
	p = DerEnter(p, end, 0xA0, v, vEnd);
	if(!p || !DerPeekTag(v, vEnd, 0x02) || !DerReadInt(v + 1, vEnd, version, 4))
		return false;
	// A serial may be longer than eight bytes; the earlier ones are shifted out and the low 64
	// bits remain.
	if(!DerPeekTag(p, end, 0x02) || !(p = DerReadUInt64(p + 1, end, serial)))
		return false;
	p = ReadAlgorithm(p, end, signatureAlgorithm);
	// A null position stands for failure and skips the steps that follow, so one test after the
	// chain covers them.
	p = p ? ReadName(p, end, issuer) : nullptr;
	DER_POS validity, validityEnd;
	p = p ? DerEnter(p, end, 0x30, validity, validityEnd) : nullptr;
	if(!p)
		return false;
	validity = ReadTime(validity, validityEnd, notBefore, notBeforeZone);
	if(!validity || !ReadTime(validity, validityEnd, notAfter, notAfterZone))
		return false;
	p = ReadName(p, end, subject);
	p = p ? ReadPublicKey(p, end, *this) : nullptr;
	if(!p)
		return false;
	// issuerUniqueID [1], subjectUniqueID [2] are passed over; extensions [3] are read.
	while(p < end) {
		std::uint8_t tag = *p;
		DER_POS content, contentEnd;
		if((tag & 0xA0) != 0xA0)
			return false;
		// The returned position lies at least two bytes further on, the tag and the length, so the
		// loop comes to an end.
		DER_POS next = DerEnter(p, end, tag, content, contentEnd);
		if(!next)
			return false;
		if(tag == 0xA3 && !ReadExtensions(content, contentEnd, *this))
			return false;
		p = next;
	}
	return true;
}

// Starts from an empty certificate, so `der` must not view this object's own `whole`. On failure
// the fields read so far stay set; only a true result makes them usable.
bool CERTIFICATE::LoadDer(std::string_view der)
{
	*this = CERTIFICATE();
	DER_POS begin = reinterpret_cast<DER_POS>(der.data()), end = begin + der.size();
	DER_POS cert, certEnd, tbs, tbsEnd;
	DER_POS certNext = DerEnter(begin, end, 0x30, cert, certEnd);
	DER_POS afterTbs = certNext ? DerEnter(cert, certEnd, 0x30, tbs, tbsEnd) : nullptr;
	if(!afterTbs || !ParseTbs(tbs, tbsEnd))
		return false;
	// The signed part's DER from its SEQUENCE tag to its end.
	std::string_view signedPart = View(cert, afterTbs);
	// The digest is taken over the bytes as received, header included, not over a new encoding by
	// SaveTbs, which could differ from what the issuer signed.
	std::uint32_t len = static_cast<std::uint32_t>(signedPart.size());
	std::memset(tbsDigest, 0, sizeof tbsDigest);
	// The inner id picks the hash because the outer one has not been read yet. Ids without a
	// branch leave the digest zero, and VerifySignature refuses them before using it.
	if(signatureAlgorithm == kAlgSha1 || signatureAlgorithm == kAlgSha1WithRsa)
		Sha1(tbsDigest, signedPart.data(), len);
	else if(signatureAlgorithm == kAlgSha256 || signatureAlgorithm == kAlgSha256WithRsa)
		Sha256(tbsDigest, signedPart.data(), len);
	else if(signatureAlgorithm == kAlgSha384 || signatureAlgorithm == kAlgSha384WithRsa)
		Sha384(tbsDigest, signedPart.data(), len);
	else if(signatureAlgorithm == kAlgSha512 || signatureAlgorithm == kAlgSha512WithRsa)
		Sha512(tbsDigest, signedPart.data(), len);

	DER_POS p = ReadAlgorithm(afterTbs, certEnd, outerSignatureAlgorithm);
	DER_POS sig, sigEnd;
	// The emptiness test must precede the read of the unused-bits byte.
	if(!p || !DerEnter(p, certEnd, 0x03, sig, sigEnd) || sig == sigEnd || *sig != 0)
		return false;
	// The unused-bits byte (always 0 for a signature) is not part of the signature.
	signature.assign(reinterpret_cast<const char*>(sig + 1), static_cast<std::size_t>(sigEnd - sig - 1));
	if(modulus.empty() || signature.empty() || signatureAlgorithm != outerSignatureAlgorithm)
		return false;
	// Ends where the outer SEQUENCE ends, so bytes that follow the certificate in the input are
	// not kept.
	whole.assign(View(begin, certNext));
	return true;
}
