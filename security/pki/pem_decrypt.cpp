/*
 * Decrypts password-protected private keys in two formats. For traditional PEM,
 * ParseTraditionalPemHeader reads the cipher and IV from the header lines, and
 * DecryptTraditionalPem then derives the key with MD5. DecryptPkcs8 takes its parameters from the
 * DER structure and derives the key with PBKDF2. Both paths end in AesCbcDecrypt, which works in
 * place and strips the padding.
 */
#include "security/pki/pem_decrypt.h"

#include <cctype>

#include "base/hex.h"
#include "security/crypto/cryption.h"
#include "security/crypto/md5.h"
#include "security/pki/der.h"
#include "security/pki/pbkdf2.h"

namespace {

// The iteration count comes from the input, so this bounds the work it can demand. It also makes
// the later cast to 32 bits lossless.
constexpr std::uint32_t kMaxIterations = 1'000'000;

// Lines are split at '\n', so the '\r' of a CR LF ending is left at the back and is removed there.
std::string_view Trim(std::string_view s)
{
	while(!s.empty() && (s.front() == ' ' || s.front() == '\t'))
		s.remove_prefix(1);
	while(!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
		s.remove_suffix(1);
	return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
	if(a.size() != b.size())
		return false;
	for(std::size_t i = 0; i < a.size(); ++i)
		if(std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
			return false;
	return true;
}

// Expects "cipher,IV in hex". encrypted is set last, so it stays unset on failure even though
// keyBits may already be filled in.
bool ParseDekInfo(std::string_view value, TRADITIONAL_PEM_HEADER& out)
{
	std::size_t comma = value.find(',');
	if(comma == std::string_view::npos)
		return false;
	std::string_view name = Trim(value.substr(0, comma)), ivHex = Trim(value.substr(comma + 1));
	if(EqualsNoCase(name, "AES-128-CBC"))
		out.keyBits = 128;
	else if(EqualsNoCase(name, "AES-192-CBC"))
		out.keyBits = 192;
	else if(EqualsNoCase(name, "AES-256-CBC"))
		out.keyBits = 256;
	else
		return false;
	// 32 hex digits make the 16-byte IV of an AES block; checking here means FromHexLenient gets
	// nothing but hex digits.
	if(ivHex.size() != 32 || ivHex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
		return false;
	out.iv = FromHexLenient(ivHex);
	out.encrypted = true;
	return true;
}

} // namespace

// outBody receives the offset in body where the Base64 starts, 0 when there are no headers. False
// is returned just for a DEK-Info value that ParseDekInfo rejects; other headers are skipped.
bool ParseTraditionalPemHeader(std::string_view body, TRADITIONAL_PEM_HEADER& out, std::size_t& outBody)
{
	out = TRADITIONAL_PEM_HEADER();
	outBody = 0;
	// Header lines are "Name: value"; an empty line ends them. A body without a colon in
	// its first line has no headers.
	std::size_t at = 0;
	bool sawHeader = false;
	while(at < body.size()) {
		std::size_t eol = body.find('\n', at);
		std::string_view line = Trim(body.substr(at, eol == std::string_view::npos ? body.size() - at : eol - at));
		std::size_t next = eol == std::string_view::npos ? body.size() : eol + 1;
		if(line.empty()) {
			// The empty line belongs to the headers only if one came before it; a leading empty
			// line leaves outBody at 0.
			if(sawHeader)
				outBody = next;
			break;
		}
		std::size_t colon = line.find(':');
		if(colon == std::string_view::npos)
			break;
		sawHeader = true;
		std::string_view name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
		if(EqualsNoCase(name, "DEK-Info") && !ParseDekInfo(value, out))
			return false;
		at = next;
		// Moves on with each header, so outBody is also right when the Base64 follows without an
		// empty line.
		outBody = next;
	}
	return true;
}

bool DecryptTraditionalPem(const TRADITIONAL_PEM_HEADER& header, std::string_view password, std::string& data)
{
	// EVP_BytesToKey with MD5 and one round: D1 = MD5(P || S), Di = MD5(Di-1 || P || S),
	// S the first 8 bytes of the IV.
	std::string_view salt = std::string_view(header.iv).substr(0, 8);
	std::string key;
	std::string previous;
	// Each round adds 16 bytes, and previous is empty in the first. A 192-bit key takes two
	// rounds, 32 bytes, cut to 24 below.
	while(key.size() < header.keyBits / 8) {
		std::string input = previous + std::string(password) + std::string(salt);
		std::uint8_t digest[kMd5Len];
		Md5(digest, input.data(), static_cast<std::uint32_t>(input.size()));
		previous.assign(reinterpret_cast<char*>(digest), kMd5Len);
		key += previous;
	}
	key.resize(header.keyBits / 8);
	// A wrong password normally shows up as bad padding, but can end in valid padding by chance,
	// so true does not prove the password right.
	return AesCbcDecrypt(key, header.iv, data);
}

// Walks SEQUENCE { SEQUENCE { PBES2, parameters }, OCTET STRING }. DerEnter yields the bounds of
// an element's content and returns the position after the element, from which the next sibling is
// read. out is assigned only on success.
bool DecryptPkcs8(std::string_view der, std::string_view password, std::string& out)
{
	auto begin = [](std::string_view s) { return reinterpret_cast<DER_POS>(s.data()); };
	auto view = [](DER_POS a, DER_POS b) {
		return std::string_view(reinterpret_cast<const char*>(a), static_cast<std::size_t>(b - a));
	};
	DER_POS end = begin(der) + der.size();
	DER_POS top, topEnd, alg, algEnd, oid, oidEnd, params, paramsEnd;
	if(!DerEnter(begin(der), end, 0x30, top, topEnd))
		return false;
	DER_POS afterAlg = DerEnter(top, topEnd, 0x30, alg, algEnd);
	if(!afterAlg || !DerEnter(alg, algEnd, 0x06, oid, oidEnd) ||
	   view(oid, oidEnd) != DerEncodeOid("1.2.840.113549.1.5.13"))
		return false;
	if(!DerEnter(oidEnd, algEnd, 0x30, params, paramsEnd))
		return false;
	// keyDerivationFunc: PBKDF2 { salt, iterationCount, keyLength?, prf? }
	DER_POS kdf, kdfEnd, kdfOid, kdfOidEnd, kp, kpEnd;
	DER_POS afterKdf = DerEnter(params, paramsEnd, 0x30, kdf, kdfEnd);
	if(!afterKdf || !DerEnter(kdf, kdfEnd, 0x06, kdfOid, kdfOidEnd) ||
	   view(kdfOid, kdfOidEnd) != DerEncodeOid("1.2.840.113549.1.5.12") ||
	   !DerEnter(kdfOidEnd, kdfEnd, 0x30, kp, kpEnd) || !DerPeekTag(kp, kpEnd, 0x04))
		return false;
	std::string salt;
	// The Der readers start after the tag byte, hence the + 1 once DerPeekTag has confirmed the
	// tag.
	DER_POS p = DerReadString(kp + 1, kpEnd, &salt);
	std::uint64_t iterations = 0, keyLength = 0;
	if(!DerPeekTag(p, kpEnd, 0x02) || !(p = DerReadUInt64(p + 1, kpEnd, iterations)))
		return false;
	// The key length is optional; keyLength stays 0 when it is absent.
	if(DerPeekTag(p, kpEnd, 0x02) && !(p = DerReadUInt64(p + 1, kpEnd, keyLength)))
		return false;
	// HMAC-SHA1 is the standard's default when the prf field is left out.
	PBKDF2_PRF prf = PBKDF2_PRF::kHmacSha1;
	if(DerPeekTag(p, kpEnd, 0x30)) {
		DER_POS prfSeq, prfEnd, prfOid, prfOidEnd;
		if(!DerEnter(p, kpEnd, 0x30, prfSeq, prfEnd) || !DerEnter(prfSeq, prfEnd, 0x06, prfOid, prfOidEnd))
			return false;
		if(view(prfOid, prfOidEnd) == DerEncodeOid("1.2.840.113549.2.9"))
			prf = PBKDF2_PRF::kHmacSha256;
		else if(view(prfOid, prfOidEnd) != DerEncodeOid("1.2.840.113549.2.7"))
			return false;
	}
	// encryptionScheme: aes128-CBC, aes192-CBC or aes256-CBC with a 16-byte IV.
	DER_POS enc, encEnd, encOid, encOidEnd;
	if(!DerEnter(afterKdf, paramsEnd, 0x30, enc, encEnd) || !DerEnter(enc, encEnd, 0x06, encOid, encOidEnd) ||
	   !DerPeekTag(encOidEnd, encEnd, 0x04))
		return false;
	std::uint32_t keyBytes = 0;
	if(view(encOid, encOidEnd) == DerEncodeOid("2.16.840.1.101.3.4.1.2"))
		keyBytes = 16;
	else if(view(encOid, encOidEnd) == DerEncodeOid("2.16.840.1.101.3.4.1.22"))
		keyBytes = 24;
	else if(view(encOid, encOidEnd) == DerEncodeOid("2.16.840.1.101.3.4.1.42"))
		keyBytes = 32;
	else
		return false;
	std::string iv;
	if(!DerReadString(encOidEnd + 1, encEnd, &iv) || iv.size() != 16)
		return false;
	// The cipher fixes the key size, so a stated length must agree: 16 with aes256-CBC is refused.
	// The iteration limits have to be checked before Pbkdf2 runs.
	if((keyLength && keyLength != keyBytes) || iterations == 0 || iterations > kMaxIterations)
		return false;
	std::string data;
	if(!DerPeekTag(afterAlg, topEnd, 0x04) || !DerReadString(afterAlg + 1, topEnd, &data))
		return false;
	std::string key = Pbkdf2(prf, password, salt, static_cast<std::uint32_t>(iterations), keyBytes);
	if(!AesCbcDecrypt(key, iv, data))
		return false;
	out = std::move(data);
	return true;
}

// Decrypts data in place and shortens it by the padding. A failure after the Decrypt call leaves
// data overwritten, so callers must discard it then.
bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string& data)
{
	// At least one whole block is required, which gives the padding check a last byte to read.
	if(data.empty() || data.size() % 16 != 0 || iv.size() != 16 ||
	   (key.size() != 16 && key.size() != 24 && key.size() != 32))
		return false;
	CRYPTION holder;
	auto bytes = [](std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
	if(!holder.Init(kCipherAes, kAesCbc, bytes(key), static_cast<std::uint32_t>(key.size() * 8), bytes(iv), 16))
		return false;
	auto* buffer = reinterpret_cast<std::uint8_t*>(data.data());
	if(!holder.Decrypt(buffer, buffer, static_cast<std::uint32_t>(data.size())))
		return false;
	// PKCS #7 padding (RFC 5652 section 6.3): 1 to 16 bytes, each holding the count.
	std::uint8_t pad = buffer[data.size() - 1];
	// With pad at most 16 and data at least 16 bytes long, the subtractions below cannot wrap.
	if(pad == 0 || pad > 16)
		return false;
	for(std::size_t i = data.size() - pad; i < data.size(); ++i)
		if(buffer[i] != pad)
			return false;
	// 32 bytes ending in five bytes of 05 leave 27; a lone block of sixteen 10 (hex) bytes leaves
	// an empty string.
	data.resize(data.size() - pad);
	return true;
}
