// CCM, NIST SP 800-38C and RFC 3610: CBC-MAC over B0, the associated data and the payload,
// then CTR encryption from counter A1 and the tag encrypted with A0.

#include <cstring>

#include "security/crypto/aes.h"
#include "security/crypto/const_time.h"
#include "security/crypto/ct_check.h"

using namespace aes_detail;

namespace {

bool ParamsOk(std::uint32_t payloadLen, std::uint32_t aadLen, std::uint32_t nonceLen, std::uint32_t tagLen)
{
	return tagLen >= 4 && tagLen <= 16 && tagLen % 2 == 0 && nonceLen >= 7 && nonceLen <= 13 && aadLen <= kCcmMaxAad &&
	       payloadLen <= kCcmMaxPayload;
}

} // namespace

// Counter block Ai: flags q-1, the nonce, i in the q remaining bytes (RFC 3610 2.3).
void AES::CcmCounter(const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint32_t i)
{
	std::memset(iv_, 0, kAesBlock);
	iv_[0] = static_cast<std::uint8_t>(15 - nonceLen - 1);
	std::memcpy(iv_ + 1, nonce, nonceLen);
	for(int b = 15; b > static_cast<int>(nonceLen) && i != 0; b--, i >>= 8)
		iv_[b] = static_cast<std::uint8_t>(i);
}

void AES::CcmMacHeader(const std::uint8_t* aad, std::uint32_t aadLen, const std::uint8_t* nonce, std::uint32_t nonceLen,
                       std::uint32_t payloadLen, std::uint32_t tagLen)
{
	std::uint8_t block[16] = {};
	block[0] = static_cast<std::uint8_t>((aadLen > 0 ? 0x40 : 0) | ((tagLen - 2) / 2) << 3 | (15 - nonceLen - 1));
	std::memcpy(block + 1, nonce, nonceLen);
	block[14] = static_cast<std::uint8_t>(payloadLen >> 8);
	block[15] = static_cast<std::uint8_t>(payloadLen);
	EncryptBlock(block, work_);
	if(aadLen == 0)
		return;
	// The associated data behind its 2-byte length, padded with zeros to whole blocks.
	std::memset(block, 0, sizeof block);
	block[0] = static_cast<std::uint8_t>(aadLen >> 8);
	block[1] = static_cast<std::uint8_t>(aadLen);
	std::uint32_t fill = 2;
	for(std::uint32_t pos = 0; pos < aadLen;) {
		std::uint32_t n = aadLen - pos < 16 - fill ? aadLen - pos : 16 - fill;
		std::memcpy(block + fill, aad + pos, n);
		pos += n;
		Xor16(work_, work_, block);
		EncryptBlock(work_, work_);
		std::memset(block, 0, sizeof block);
		fill = 0;
	}
}

void AES::CcmPayload(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt)
{
	std::uint32_t whole = len / kAesBlock;
	std::uint32_t done = 0;
	if(ks_.hw && whole > 0) {
		CcmNi(ks_, work_, iv_, in, out, whole, encrypt);
		done = whole * kAesBlock;
	}
	for(; done < len; done += kAesBlock) {
		std::uint32_t n = len - done < kAesBlock ? len - done : kAesBlock;
		std::uint8_t plain[16] = {};
		EncryptBlock(iv_, keystream_);
		Increment128(iv_);
		if(encrypt) {
			std::memcpy(plain, in + done, n);
			for(std::uint32_t i = 0; i < n; i++)
				out[done + i] = plain[i] ^ keystream_[i];
		}
		else {
			for(std::uint32_t i = 0; i < n; i++)
				plain[i] = in[done + i] ^ keystream_[i];
			std::memcpy(out + done, plain, n);
		}
		Xor16(work_, work_, plain);
		EncryptBlock(work_, work_);
		SecureWipe(plain, sizeof plain);
	}
}

void AES::CcmTag(const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint32_t tagLen, std::uint8_t* tag)
{
	CcmCounter(nonce, nonceLen, 0);
	EncryptBlock(iv_, keystream_);
	for(std::uint32_t i = 0; i < tagLen; i++)
		tag[i] = work_[i] ^ keystream_[i];
}

bool AES::EncryptCcm(const std::uint8_t* in, std::uint32_t len, const std::uint8_t* aad, std::uint32_t aadLen,
                     const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint8_t* out, std::uint32_t* outLen,
                     std::uint32_t tagLen)
{
	if(!HasKey() || !ParamsOk(len, aadLen, nonceLen, tagLen))
		return false;
	Fresh();
	CcmMacHeader(aad, aadLen, nonce, nonceLen, len, tagLen);
	CcmCounter(nonce, nonceLen, 1);
	CcmPayload(in, out, len, true);
	CcmTag(nonce, nonceLen, tagLen, out + len);
	if(outLen)
		*outLen = len + tagLen;
	return true;
}

bool AES::DecryptCcm(const std::uint8_t* in, std::uint32_t len, const std::uint8_t* aad, std::uint32_t aadLen,
                     const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint8_t* out, std::uint32_t* outLen,
                     std::uint32_t tagLen)
{
	if(!HasKey() || len < tagLen || !ParamsOk(len - tagLen, aadLen, nonceLen, tagLen))
		return false;
	const std::uint32_t payloadLen = len - tagLen;
	// Keep the received tag before an in-place decryption can touch the buffer.
	std::uint8_t received[16], expected[16];
	std::memcpy(received, in + payloadLen, tagLen);
	Fresh();
	CcmMacHeader(aad, aadLen, nonce, nonceLen, payloadLen, tagLen);
	CcmCounter(nonce, nonceLen, 1);
	CcmPayload(in, out, payloadLen, false);
	CcmTag(nonce, nonceLen, tagLen, expected);
	// Whether the tag matches is public (the caller learns it anyway).
	bool authentic = CtMemEqual(expected, received, tagLen);
	CtDeclassify(&authentic, sizeof authentic);
	std::memset(work_, 0, sizeof work_);
	if(!authentic) {
		// Nothing of a forged message leaves this call.
		SecureWipe(out, payloadLen);
		return false;
	}
	if(outLen)
		*outLen = payloadLen;
	return true;
}
