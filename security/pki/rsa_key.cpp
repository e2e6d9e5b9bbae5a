#include "security/pki/rsa_key.h"

#include "base/atomic_file.h"
#include "security/crypto/random_state.h"
#include "security/pki/big_int.h"
#include "security/pki/der.h"
#include "security/pki/pem.h"
#include "security/pki/pem_decrypt.h"
#include "security/pki/rsa.h"

namespace {

DER_POS Begin(std::string_view s)
{
	return reinterpret_cast<DER_POS>(s.data());
}

DER_POS End(std::string_view s)
{
	return reinterpret_cast<DER_POS>(s.data()) + s.size();
}

// The content of the OCTET STRING privateKey of a PKCS #8 PrivateKeyInfo (RFC 5208) whose
// algorithm is rsaEncryption; false when der is no such structure.
bool UnwrapPrivateKeyInfo(std::string_view der, std::string& out)
{
	DER_POS end = End(der), seq, seqEnd, alg, algEnd;
	if(!DerEnter(Begin(der), end, 0x30, seq, seqEnd) || !DerPeekTag(seq, seqEnd, 0x02))
		return false;
	std::uint64_t version;
	DER_POS p = DerReadUInt64(seq + 1, seqEnd, version);
	p = DerEnter(p, seqEnd, 0x30, alg, algEnd);
	if(!p)
		return false;
	DER_POS oid, oidEnd;
	if(!DerEnter(alg, algEnd, 0x06, oid, oidEnd) ||
	   std::string_view(reinterpret_cast<const char*>(oid), static_cast<std::size_t>(oidEnd - oid)) !=
	       DerEncodeOid("1.2.840.113549.1.1.1"))
		return false;
	if(!DerPeekTag(p, seqEnd, 0x04))
		return false;
	return DerReadString(p + 1, seqEnd, &out) != nullptr;
}

bool StartsWithSequenceOf(std::string_view der, std::uint8_t firstTag)
{
	DER_POS seq, seqEnd;
	return DerEnter(Begin(der), End(der), 0x30, seq, seqEnd) && DerPeekTag(seq, seqEnd, firstTag);
}

} // namespace

bool RSA_PRIVATE_KEY::LoadDer(std::string_view der)
{
	DER_POS end = End(der), seq, seqEnd;
	if(!DerEnter(Begin(der), end, 0x30, seq, seqEnd))
		return false;
	// RSAPrivateKey ::= SEQUENCE { version, modulus, publicExponent, privateExponent,
	//                              prime1, prime2, exponent1, exponent2, coefficient }
	std::string fields[6];
	if(der.size() > 16 * kMaxRsaModulusBytes)
		return false;
	DER_POS pos = seq;
	for(int i = 0; i < 6 && DerPeekTag(pos, seqEnd, 0x02); ++i) {
		pos = DerReadString(pos + 1, seqEnd, &fields[i]);
		if(!pos)
			return false;
	}
	// The public exponent must be a positive 32-bit value.
	std::string_view eBytes = fields[2];
	while(!eBytes.empty() && eBytes.front() == '\0')
		eBytes.remove_prefix(1);
	if(eBytes.size() > 4 || (eBytes.size() == 4 && (eBytes[0] & 0x80)))
		return false;
	std::int32_t eValue = 0;
	for(char c : eBytes)
		eValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(eValue) << 8 | static_cast<std::uint8_t>(c));
	n = fields[1];
	e = eValue;
	d = fields[3];
	p = fields[4];
	q = fields[5];
	ComputeCrt();
	return !n.empty() && !d.empty() && !BigIntFromBytes(n).IsZero();
}

void RSA_PRIVATE_KEY::ComputeCrt()
{
	dp.clear();
	dq.clear();
	qinv.clear();
	BIG_INT bp = BigIntFromBytes(p), bq = BigIntFromBytes(q), bd = BigIntFromBytes(d);
	// CRT is used only for a consistent key: n = p q with both primes above 1.
	if(bp.CompareMagnitude(BIG_INT(1)) <= 0 || bq.CompareMagnitude(BIG_INT(1)) <= 0 ||
	   !Mul(bp, bq).Equals(BigIntFromBytes(n)))
		return;
	BIG_INT one(1);
	BIG_INT vdp = bd, vdq = bd;
	vdp.Mod(Sub(bp, one));
	vdq.Mod(Sub(bq, one));
	BIG_INT vqinv = BIG_INT::ModInverse(bp, bq);
	if(vqinv.IsZero())
		return;
	dp = vdp.ToBytes();
	dq = vdq.ToBytes();
	qinv = vqinv.ToBytes();
}

std::string RSA_PRIVATE_KEY::SaveDer() const
{
	std::string body;
	DerWriteInteger(body, 0);
	DerWriteUnsigned(body, n);
	DerWriteInteger(body, static_cast<std::uint32_t>(e));
	DerWriteUnsigned(body, d);
	DerWriteUnsigned(body, p);
	DerWriteUnsigned(body, q);
	RSA_PRIVATE_KEY copy = *this;
	if(dp.empty())
		copy.ComputeCrt();
	DerWriteUnsigned(body, copy.dp);
	DerWriteUnsigned(body, copy.dq);
	DerWriteUnsigned(body, copy.qinv);
	std::string der;
	DerWriteTlv(der, 0x30, body);
	return der;
}

bool RSA_PRIVATE_KEY::LoadPem(std::string_view text, const char* password)
{
	// Labels in order of preference; without any the whole text is the body.
	static const char* const kLabels[] = {"RSA PRIVATE KEY", "PRIVATE KEY", "ENCRYPTED PRIVATE KEY"};
	PEM_BLOCK block;
	for(const char* label : kLabels) {
		block = PemFind(text, label);
		if(block.found)
			break;
	}
	std::string_view body = block.found ? text.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin) : text;

	// RFC 1421 headers of the traditional encrypted form: "Proc-Type: 4,ENCRYPTED" and
	// "DEK-Info: AES-128-CBC,<hex IV>", then an empty line before the Base64.
	TRADITIONAL_PEM_HEADER header;
	std::size_t headerEnd = 0;
	if(!ParseTraditionalPemHeader(body, header, headerEnd))
		return false;
	std::string der;
	if(!Base64Decode(body.substr(headerEnd), der))
		return false;

	if(header.encrypted) {
		if(!password || !DecryptTraditionalPem(header, password, der))
			return false;
	}
	else if(StartsWithSequenceOf(der, 0x30)) {
		// EncryptedPrivateKeyInfo (RFC 5958): PBES2 with PBKDF2 and AES-CBC.
		if(!password || !DecryptPkcs8(der, password, der))
			return false;
	}
	if(StartsWithSequenceOf(der, 0x02)) {
		std::string inner;
		if(UnwrapPrivateKeyInfo(der, inner))
			der = std::move(inner);
	}
	return LoadDer(der);
}

bool RSA_PRIVATE_KEY::Load(std::string_view text, const char* password)
{
	return LoadDer(text) || LoadPem(text, password);
}

std::string RSA_PRIVATE_KEY::SavePemText() const
{
	return PemArmour("RSA PRIVATE KEY", SaveDer());
}

bool RSA_PRIVATE_KEY::SavePem(const std::string& path) const
{
	// A private key is readable by its owner only.
	return SaveFileAtomic(path, SavePemText(), nullptr, 0600);
}

bool RSA_PRIVATE_KEY::LoadFile(const std::string& path, const char* password)
{
	std::string text;
	if(!::LoadFile(path, text) || text.empty())
		return false;
	return LoadPem(text, password);
}

std::size_t RSA_PRIVATE_KEY::ModulusBytes() const
{
	return BigIntFromBytes(n).ToBytes().size();
}

bool RsaGenerateKey(RSA_PRIVATE_KEY& key, std::uint32_t bits, std::int32_t e)
{
	if(bits < 16 || e < 3 || !(e & 1))
		return false;
	BIG_INT pubExp(static_cast<std::uint64_t>(e));
	BIG_INT one(1);
	std::uint32_t pBits = bits / 2, qBits = bits - bits / 2;
	for(int attempt = 0; attempt < 10; ++attempt) {
		// Both primes with their two top bits set: their product has exactly `bits` bits.
		BIG_INT p, q, phi;
		do {
			p = RandomPrime(RandomState, pBits, MillerRabinRounds(pBits), 1, 1);
			q = RandomPrime(RandomState, qBits, MillerRabinRounds(qBits), 1, 1);
			if(p.Equals(q))
				continue;
			phi = Mul(Sub(p, one), Sub(q, one));
		} while(phi.IsZero() || !BIG_INT::Gcd(pubExp, phi).Equals(one));
		BIG_INT d = BIG_INT::ModInverse(phi, pubExp);
		if(d.IsZero())
			continue;
		// PKCS #1 lists the larger prime first; q^-1 mod p needs p > q only by convention.
		if(p.CompareMagnitude(q) < 0)
			std::swap(p, q);
		BIG_INT n = Mul(p, q);
		if(n.BitLength() != bits)
			continue;
		key.d = d.ToBytes();
		key.n = n.ToBytes();
		key.p = p.ToBytes();
		key.q = q.ToBytes();
		key.e = e;
		key.ComputeCrt();
		return true;
	}
	return false;
}
