// Record protection of the TLS engine, one function per kind each way: TLS 1.3 AEAD (RFC
// 8446 section 5.2), TLS 1.2 AEAD with GCM or CCM (RFC 5288, RFC 6655), and AES-CBC with
// HMAC, MAC-then-encrypt (RFC 5246 section 6.2.3.2) or encrypt-then-MAC (RFC 7366).

#include "security/tls/tls_record_layer.h"

#include <cstring>

#include "security/crypto/const_time.h"
#include "security/crypto/hmac.h"
#include "security/crypto/random_state.h"
#include "security/tls/tls_cbc.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

// The MAC of a CBC record: HMAC over sequence, type, version, length and data.
void RecordMac(const TLS_RECORD_KEYS& keys, std::uint8_t* out, const std::uint8_t prefix[13], const std::uint8_t* data,
               std::size_t length)
{
	std::string msg(reinterpret_cast<const char*>(prefix), 13);
	msg.append(reinterpret_cast<const char*>(data), length);
	// macLen both selects the hash, 20 bytes meaning SHA-1 and any other value SHA-256, and serves
	// as the length of the MAC key.
	if(keys.macLen == kSha1Len)
		HmacSha1(out, msg.data(), std::uint32_t(msg.size()), keys.macKey.data(), keys.macLen);
	else
		HmacSha256(out, msg.data(), std::uint32_t(msg.size()), keys.macKey.data(), keys.macLen);
}

// Builds the 13 bytes that a CBC MAC starts with and a TLS 1.2 AEAD takes as additional data:
// sequence (8), type (1), version (2), length (2), all big-endian. The meaning of `length` is the
// caller's choice: the plaintext length for AEAD and MAC-then-encrypt, IV plus ciphertext for
// encrypt-then-MAC. Sender and receiver must agree on it or no record authenticates.
void MacPrefix(std::uint8_t out[13], std::uint64_t seq, int type, std::uint32_t version, std::size_t length)
{
	PutBe64(out, seq);
	out[8] = std::uint8_t(type);
	out[9] = std::uint8_t(version >> 8);
	out[10] = std::uint8_t(version);
	out[11] = std::uint8_t(length >> 8);
	out[12] = std::uint8_t(length);
}

constexpr std::size_t kAeadTagLength = 16;      // AES-GCM under TLS 1.3
constexpr std::size_t kExplicitNonceLength = 8; // TLS 1.2 AEAD, sent in front of the ciphertext

// RFC 8446 section 5.3: the IV with the sequence number XORed into its last 8 bytes.
void Tls13Nonce(std::uint8_t nonce[12], const TLS_RECORD_KEYS& keys, std::uint64_t seq)
{
	// Sequence number 0 leaves the IV as it is, and 1 flips only the lowest bit of nonce[11]. The
	// first four bytes never change.
	std::memcpy(nonce, keys.iv.data(), 12);
	for(int i = 0; i < 8; i++)
		nonce[4 + i] ^= std::uint8_t(seq >> (56 - 8 * i));
}

// The length of `x` bytes with CBC padding: 1 to 16 bytes, each holding the count less one.
std::size_t CbcPaddedLength(std::size_t x)
{
	// A full block is added when x is already a multiple of 16: 32 becomes 48, and 37 becomes 48
	// too.
	return x + kTlsCbcBlock - x % kTlsCbcBlock;
}

// A random IV in front of the record, when the version sends one.
void StartCbcRecord(TLS_RECORD_KEYS& keys, std::uint8_t* p, std::size_t ivLen)
{
	// With no IV on the wire the cipher keeps the chaining state it holds, so such records depend
	// on being processed in order.
	if(ivLen == 0)
		return;
	RandomBytes(RandomState, std::span<std::uint8_t>(p, ivLen));
	keys.cipher.SetIV(p, ivLen);
}

} // namespace

// Appends the protected form of `plain` to a header already written at headerPos, with the method
// the write keys call for. `plain` must not point into `out`, since growing the string may move
// its bytes. writeSeq is read here but not advanced.
void TLS_RECORD_LAYER::Protect(std::string& out, std::size_t headerPos, int contentType, std::string_view plain)
{
	std::size_t payloadPos = headerPos + HeaderLength();
	switch(writeKeys_->kind) {
	case TLS_PROTECTION::TLS13_GCM: ProtectTls13(out, headerPos, contentType, plain); break;
	case TLS_PROTECTION::AEAD_GCM:
	case TLS_PROTECTION::AEAD_CCM: ProtectAead12(out, payloadPos, contentType, plain); break;
	case TLS_PROTECTION::CBC_HMAC:
		if(etm)
			ProtectCbcEncryptThenMac(out, payloadPos, contentType, plain);
		else
			ProtectCbcMacThenEncrypt(out, payloadPos, contentType, plain);
		break;
	case TLS_PROTECTION::NONE: out.append(plain.data(), plain.size()); break;
	}
	// The length is known only now that IV, MAC, padding or tag are in place; it fills the last
	// two bytes of the header.
	std::size_t len = out.size() - payloadPos;
	out[payloadPos - 2] = char(len >> 8);
	out[payloadPos - 1] = char(len);
}

// RFC 8446 section 5.2: the real type goes inside; the outer type is application data.
void TLS_RECORD_LAYER::ProtectTls13(std::string& out, std::size_t headerPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t payloadPos = headerPos + HeaderLength();
	// One byte for the inner type and 16 for the tag: 5 bytes of content make a payload of 22.
	std::size_t len = plain.size() + 1 + kAeadTagLength;
	out.resize(payloadPos + len);
	auto* buf = reinterpret_cast<std::uint8_t*>(out.data());
	std::memcpy(buf + payloadPos, plain.data(), plain.size());
	buf[payloadPos + plain.size()] = std::uint8_t(contentType);
	buf[headerPos] = TLS_CONTENT_APPLICATION;
	std::uint8_t nonce[12];
	Tls13Nonce(nonce, keys, writeSeq);
	// The additional data must equal the header as sent. Its length field is not filled in until
	// Protect ends, so the bytes are built here from the computed length.
	std::uint8_t aad[5] = {TLS_CONTENT_APPLICATION, std::uint8_t(version >> 8), std::uint8_t(version),
	                       std::uint8_t(len >> 8), std::uint8_t(len)};
	keys.cipher.SetIV(nonce, 12);
	keys.cipher.SetAAD(aad, 5);
	// The type byte is encrypted along with the content, and the tag follows directly behind it.
	keys.cipher.Encrypt(buf + payloadPos, buf + payloadPos, std::uint32_t(plain.size() + 1));
	keys.cipher.Finish(buf + payloadPos + plain.size() + 1);
}

// RFC 5288 section 3, RFC 6655 section 3: 4 implicit bytes and 8 explicit ones sent in front.
void TLS_RECORD_LAYER::ProtectAead12(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	// With a 16-byte tag, 5 bytes of content make 8 + 5 + 16 = 29.
	std::size_t len = kExplicitNonceLength + plain.size() + keys.tagLen;
	out.resize(payloadPos + len);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	std::uint8_t nonce[12];
	std::memcpy(nonce, keys.iv.data(), 4);
	RandomBytes(RandomState, std::span<std::uint8_t>(nonce + 4, kExplicitNonceLength));
	// The receiver has the 4 implicit bytes from its keys but can learn these 8 only from the
	// record.
	std::memcpy(p, nonce + 4, kExplicitNonceLength);
	std::uint8_t* text = p + kExplicitNonceLength;
	std::memcpy(text, plain.data(), plain.size());
	std::uint8_t prefix[13];
	MacPrefix(prefix, writeSeq, contentType, version, plain.size());
	if(keys.kind == TLS_PROTECTION::AEAD_GCM) {
		keys.cipher.SetIV(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		keys.cipher.Encrypt(text, text, std::uint32_t(plain.size()));
		keys.cipher.Finish(text + plain.size());
	}
	else {
		// CCM works the tag length into its first block, so it has to be known before nonce and
		// data. There is no Finish call in this branch; the tagLen bytes behind the text are kept
		// free for the tag.
		keys.cipher.SetTagLength(keys.tagLen);
		keys.cipher.SetNonce(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		keys.cipher.Encrypt(text, text, std::uint32_t(plain.size()));
	}
}

// RFC 5246 section 6.2.3.2: content, MAC and padding, encrypted together.
void TLS_RECORD_LAYER::ProtectCbcMacThenEncrypt(std::string& out, std::size_t payloadPos, int contentType,
                                                std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t ivLen = CbcIvLength();
	// Example with SHA-1 and 5 bytes of content: x is 25, encLen 32, and the 7 bytes of padding
	// each hold 6.
	std::size_t x = plain.size() + keys.macLen;
	std::size_t encLen = CbcPaddedLength(x);
	out.resize(payloadPos + ivLen + encLen);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	StartCbcRecord(keys, p, ivLen);
	std::memcpy(p + ivLen, plain.data(), plain.size());
	std::uint8_t prefix[13];
	MacPrefix(prefix, writeSeq, contentType, version, plain.size());
	// The MAC is taken over the plaintext, so it has to come before Encrypt, which overwrites that
	// text in place.
	RecordMac(keys, p + ivLen + plain.size(), prefix, p + ivLen, plain.size());
	std::memset(p + ivLen + x, int(encLen - x - 1), encLen - x);
	keys.cipher.Encrypt(p + ivLen, p + ivLen, std::uint32_t(encLen));
}

// RFC 7366: content and padding encrypted, then the MAC over IV and ciphertext.
void TLS_RECORD_LAYER::ProtectCbcEncryptThenMac(std::string& out, std::size_t payloadPos, int contentType,
                                                std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t ivLen = CbcIvLength();
	std::size_t x = plain.size();
	std::size_t encLen = CbcPaddedLength(x);
	// The MAC stays outside the encrypted part and does not count towards the padding: 16 bytes of
	// content give encLen 32, with 16 padding bytes of value 15.
	out.resize(payloadPos + ivLen + encLen + keys.macLen);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	StartCbcRecord(keys, p, ivLen);
	std::memcpy(p + ivLen, plain.data(), plain.size());
	std::memset(p + ivLen + x, int(encLen - x - 1), encLen - x);
	keys.cipher.Encrypt(p + ivLen, p + ivLen, std::uint32_t(encLen));
	std::uint8_t prefix[13];
	// Here the length covers IV and ciphertext, and the MAC can only be made once both are final.
	MacPrefix(prefix, writeSeq, contentType, version, ivLen + encLen);
	RecordMac(keys, p + ivLen + encLen, prefix, p, ivLen + encLen);
}

// A received record, as the unprotecting functions see it.
struct TLS_RECORD_LAYER::RECORD_IN {
	const std::uint8_t* header;
	std::uint8_t* payload;
	std::size_t length;
	// The outer type from the header; under TLS 1.3 the real one is found after decryption.
	int type;
	std::uint32_t version;
	// The expected count under TLS; under DTLS the 8 header bytes of epoch and sequence number, as
	// records may be lost or reordered.
	std::uint64_t seq;
};

// Unprotects the record in place. PLAIN with the plaintext's place and content type, or
// FORGED when the record does not authenticate.
TLS_OPENED TLS_RECORD_LAYER::Unprotect(std::span<std::uint8_t> record)
{
	// The record must hold at least a whole header, or the payload length below would wrap around.
	std::size_t hl = HeaderLength();
	std::uint8_t* h = record.data();
	RECORD_IN in{h, h + hl, record.size() - hl, h[0], std::uint32_t(GetBe(h + 1, 2)), dtls ? GetBe(h + 3, 8) : readSeq};
	TLS_OPENED out{TLS_OPEN::FORGED, in.type, hl, 0};
	bool ok = false;
	switch(readKeys_->kind) {
	case TLS_PROTECTION::TLS13_GCM: ok = UnprotectTls13(in, out); break;
	case TLS_PROTECTION::AEAD_GCM:
	case TLS_PROTECTION::AEAD_CCM: ok = UnprotectAead12(in, out); break;
	case TLS_PROTECTION::CBC_HMAC:
		ok = etm ? UnprotectCbcEncryptThenMac(in, out) : UnprotectCbcMacThenEncrypt(in, out);
		break;
	// Without read keys nothing can authenticate, so a record sent here in that state comes back
	// as FORGED.
	case TLS_PROTECTION::NONE: break;
	}
	if(!ok)
		return {TLS_OPEN::FORGED};
	out.status = TLS_OPEN::PLAIN;
	// Only an accepted TLS record moves the count, keeping it in step with the sender's; DTLS
	// records bring their own number.
	if(!dtls)
		readSeq++;
	return out;
}

bool TLS_RECORD_LAYER::UnprotectTls13(const RECORD_IN& in, TLS_OPENED& out)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::uint8_t* p = in.payload;
	if(in.length < 1 + kAeadTagLength || in.type != TLS_CONTENT_APPLICATION)
		return false;
	std::uint8_t nonce[12];
	Tls13Nonce(nonce, keys, in.seq);
	std::size_t clen = in.length - kAeadTagLength;
	keys.cipher.SetIV(nonce, 12);
	keys.cipher.SetAAD(in.header, 5);
	if(!keys.cipher.Open(p, p, std::uint32_t(clen), p + clen))
		return false;
	// RFC 8446 section 5.4: strip the zero padding; the last non-zero byte is the type.
	while(clen > 0 && p[clen - 1] == 0)
		clen--;
	// Nothing but zeros means the record authenticated yet names no type. It is returned as an
	// empty record of TLS_CONTENT_NONE, leaving the caller to judge it.
	if(clen == 0) {
		out.type = TLS_CONTENT_NONE;
		return true;
	}
	// Decrypted bytes 'h' 'i' 22 0 0 leave clen at 3, so the type is 22 and the size 2. The
	// content starts right behind the header, where out.at already points.
	out.type = p[clen - 1];
	out.size = clen - 1;
	return true;
}

bool TLS_RECORD_LAYER::UnprotectAead12(const RECORD_IN& in, TLS_OPENED& out)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	if(in.length <= kExplicitNonceLength + keys.tagLen)
		return false;
	std::uint8_t nonce[12];
	std::memcpy(nonce, keys.iv.data(), 4);
	std::memcpy(nonce + 4, in.payload, kExplicitNonceLength);
	// The sender authenticated the plaintext length, so nonce and tag are taken off first: a
	// payload of 29 with a 16-byte tag gives 5.
	std::size_t clen = in.length - kExplicitNonceLength - keys.tagLen;
	std::uint8_t prefix[13];
	MacPrefix(prefix, in.seq, in.type, in.version, clen);
	std::uint8_t* text = in.payload + kExplicitNonceLength;
	bool ok;
	if(keys.kind == TLS_PROTECTION::AEAD_GCM) {
		keys.cipher.SetIV(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		ok = keys.cipher.Open(text, text, std::uint32_t(clen), text + clen);
	}
	else {
		keys.cipher.SetTagLength(keys.tagLen);
		keys.cipher.SetNonce(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		ok = keys.cipher.Decrypt(text, text, std::uint32_t(clen));
	}
	if(!ok)
		return false;
	out.at = HeaderLength() + kExplicitNonceLength;
	out.size = clen;
	return true;
}

// RFC 7366: the MAC covers IV and ciphertext and is checked first.
bool TLS_RECORD_LAYER::UnprotectCbcEncryptThenMac(const RECORD_IN& in, TLS_OPENED& out)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::uint8_t* p = in.payload;
	std::size_t ivLen = CbcIvLength();
	std::size_t macLen = keys.macLen;
	if(in.length < ivLen + kTlsCbcBlock + macLen)
		return false;
	std::size_t encLen = in.length - macLen;
	if((encLen - ivLen) % kTlsCbcBlock != 0)
		return false;
	std::uint8_t prefix[13];
	std::uint8_t mac[kTlsCbcMaxMac];
	MacPrefix(prefix, in.seq, in.type, in.version, encLen);
	RecordMac(keys, mac, prefix, p, encLen);
	// Returning before Decrypt means that altered ciphertext is never decrypted, and the
	// comparison takes no early exit that would show how many bytes matched.
	if(!CtMemEqual(mac, p + encLen, macLen))
		return false;
	if(ivLen)
		keys.cipher.SetIV(p, kTlsCbcBlock);
	keys.cipher.Decrypt(p + ivLen, p + ivLen, std::uint32_t(encLen - ivLen));
	// The MAC has passed: the padding is no secret any more.
	std::uint32_t padLen = p[encLen - 1];
	std::size_t n = encLen - ivLen;
	// The padding and its count byte must fit in the decrypted part, or the loop below would read
	// in front of it.
	if(padLen + 1 > n)
		return false;
	// All padLen + 1 bytes must hold padLen; one mismatch clears the mask. With n = 16 and a last
	// byte of 10, 11 bytes are checked and 5 remain as content.
	std::uint32_t good = 0xffffffff;
	for(std::size_t i = 0; i <= padLen; i++)
		good &= CtEq(p[encLen - 1 - i], padLen);
	if(!good)
		return false;
	out.at = HeaderLength() + ivLen;
	out.size = n - padLen - 1;
	return true;
}

bool TLS_RECORD_LAYER::UnprotectCbcMacThenEncrypt(const RECORD_IN& in, TLS_OPENED& out)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::size_t ivLen = CbcIvLength();
	std::size_t macLen = keys.macLen;
	if(in.length < ivLen + kTlsCbcBlock)
		return false;
	std::size_t n = in.length - ivLen;
	// These early exits depend only on the record's visible length. The plaintext must have room
	// for the MAC and the padding count byte: with SHA-1 that is 21 bytes, so two blocks.
	if(n % kTlsCbcBlock != 0 || n < macLen + 1)
		return false;
	if(ivLen)
		keys.cipher.SetIV(in.payload, kTlsCbcBlock);
	std::uint8_t* d = in.payload + ivLen;
	keys.cipher.Decrypt(d, d, std::uint32_t(n));
	// The content length depends on the still unchecked padding, so the MAC is computed through a
	// callback that receives the length to use. Inside it `out` is the MAC buffer, not the
	// TLS_OPENED.
	int dataLen = TlsCbcCheckPaddingAndMac(d, n, macLen, [&](std::uint8_t* out, std::size_t contentLength) {
		std::uint8_t prefix[13];
		MacPrefix(prefix, in.seq, in.type, in.version, contentLength);
		RecordMac(keys, out, prefix, d, contentLength);
	});
	// Bad padding and a bad MAC share this one result; telling them apart would give a sender of
	// forged records a padding oracle.
	if(dataLen < 0)
		return false;
	out.at = HeaderLength() + ivLen;
	out.size = std::size_t(dataLen);
	return true;
}
