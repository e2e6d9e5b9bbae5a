#include "security/crypto/aes.h"

#include <cctype>
#include <cstring>

#include "security/crypto/const_time.h"

using namespace aes_detail;

AES::AES() = default;

AES::~AES()
{
	SecureWipe(key_, sizeof key_);
	SecureWipe(&ks_, sizeof ks_);
	SecureWipe(iv_, sizeof iv_);
	SecureWipe(feedback_, sizeof feedback_);
	SecureWipe(keystream_, sizeof keystream_);
	SecureWipe(work_, sizeof work_);
	if(!aad_.empty())
		SecureWipe(aad_.data(), aad_.size());
}

void AES::Reset()
{
	stale_ = true;
	aad_.clear();
	nonceLen_ = 0;
	tagLen_ = 0;
	std::memset(feedback_, 0, sizeof feedback_);
	std::memset(keystream_, 0, sizeof keystream_);
	std::memset(work_, 0, sizeof work_);
}

bool AES::SetKey(const std::uint8_t* key, std::uint32_t bits)
{
	stale_ = true;
	SecureWipe(&ks_, sizeof ks_);
	if(!key || (bits != 128 && bits != 192 && bits != 256)) {
		// A refused key must not leave the old one in use.
		SecureWipe(key_, sizeof key_);
		keyBits_ = 0;
		return false;
	}
	std::memcpy(key_, key, bits / 8);
	keyBits_ = bits;
	return true;
}

const std::uint8_t* AES::GetKey(std::uint32_t* bits) const
{
	if(bits)
		*bits = keyBits_;
	return key_;
}

bool AES::SetIV(const std::uint8_t* iv, std::uint32_t len)
{
	if(len > sizeof iv_)
		return false;
	std::memset(iv_, 0, sizeof iv_);
	if(iv && len > 0)
		std::memcpy(iv_, iv, len);
	return true;
}

const std::uint8_t* AES::GetIV(std::uint32_t* len) const
{
	if(len)
		*len = sizeof iv_;
	return iv_;
}

bool AES::SetAAD(const std::uint8_t* data, std::uint32_t len)
{
	if(len > kCcmMaxAad || (!data && len > 0))
		return false;
	aad_.assign(data, data + len);
	return true;
}

bool AES::SetNonce(const std::uint8_t* nonce, std::uint32_t len)
{
	if(len > sizeof nonce_ || (!nonce && len > 0))
		return false;
	if(len > 0)
		std::memcpy(nonce_, nonce, len);
	nonceLen_ = len;
	return true;
}

bool AES::SetTagLength(std::uint32_t len)
{
	tagLen_ = len;
	return true;
}

void AES::ExpandKey()
{
	if(HasKey())
		Expand(ks_, key_, keyBits_ / 8, UseAesNi());
}

bool AES::Fresh()
{
	if(!stale_)
		return false;
	stale_ = false;
	ExpandKey();
	return true;
}

const SCHEDULE& AES::Schedule()
{
	Fresh();
	return ks_;
}

void AES::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
	aes_detail::EncryptBlock(ks_, in, out);
}

void AES::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
	aes_detail::DecryptBlock(ks_, in, out);
}

bool AES::EncryptEcb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	if(!HasKey() || len % kAesBlock != 0)
		return false;
	Fresh();
	if(ks_.hw)
		EncryptBlocksNi(ks_, in, out, len / kAesBlock);
	else
		for(std::uint32_t i = 0; i < len; i += kAesBlock)
			EncryptBlockPortable(ks_, in + i, out + i);
	return true;
}

bool AES::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return Crypt(in, out, len, true);
}

bool AES::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return Crypt(in, out, len, false);
}

bool AES::Crypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt)
{
	if(!HasKey())
		return false;
	std::uint32_t outLen = 0;
	const auto aadLen = static_cast<std::uint32_t>(aad_.size());
	switch(mode_) {
	case kAesCbc:
		if(len % kAesBlock != 0)
			return false;
		Cbc(in, out, len, encrypt);
		return true;
	case kAesOfb: Feedback(in, out, len, false, encrypt); return true;
	case kAesCfb: Feedback(in, out, len, true, encrypt); return true;
	case kAesCtr: Ctr(in, out, len); return true;
	case kAesCcm:
		if(encrypt)
			return EncryptCcm(in, len, aad_.data(), aadLen, nonce_, nonceLen_, out, &outLen, tagLen_);
		// The tag follows the `len` bytes of ciphertext.
		return len <= kCcmMaxPayload &&
		       DecryptCcm(in, len + tagLen_, aad_.data(), aadLen, nonce_, nonceLen_, out, &outLen, tagLen_);
	default: return false;
	}
}

// SP 800-38A 6.2. The chaining value lives in the IV area between calls.
void AES::Cbc(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt)
{
	Fresh();
	if(encrypt) {
		for(std::uint32_t i = 0; i < len; i += kAesBlock) {
			Xor16(feedback_, iv_, in + i);
			EncryptBlock(feedback_, iv_);
			std::memcpy(out + i, iv_, kAesBlock);
		}
	}
	else if(ks_.hw)
		CbcDecryptNi(ks_, iv_, in, out, len / kAesBlock);
	else {
		for(std::uint32_t i = 0; i < len; i += kAesBlock) {
			std::memcpy(work_, in + i, kAesBlock);
			DecryptBlock(work_, keystream_);
			Xor16(out + i, keystream_, iv_);
			std::memcpy(iv_, work_, kAesBlock);
		}
	}
}

// SP 800-38A 6.3 (CFB with 128-bit segments) and 6.4 (OFB). The first chunk after a key
// or a reset starts from the IV, every later one from the feedback block.
void AES::Feedback(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool cfb, bool encrypt)
{
	for(std::uint32_t pos = 0; pos < len;) {
		std::uint32_t n = len - pos < kAesBlock ? len - pos : kAesBlock;
		EncryptBlock(Fresh() ? iv_ : feedback_, keystream_);
		if(!cfb) {
			for(std::uint32_t i = 0; i < n; i++)
				out[pos + i] = in[pos + i] ^ keystream_[i];
			std::memcpy(feedback_, keystream_, n);
		}
		else if(encrypt) {
			for(std::uint32_t i = 0; i < n; i++)
				work_[i] = out[pos + i] = in[pos + i] ^ keystream_[i];
			std::memcpy(feedback_, work_, kAesBlock);
		}
		else {
			std::memcpy(work_, in + pos, n);
			for(std::uint32_t i = 0; i < n; i++)
				out[pos + i] = work_[i] ^ keystream_[i];
			std::memcpy(feedback_, work_, n);
		}
		pos += n;
	}
}

// SP 800-38A 6.5: the whole IV area's first 16 bytes are the counter, incremented as one
// 128-bit number after every chunk (a partial chunk uses up one counter value).
void AES::Ctr(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	Fresh();
	std::uint32_t whole = len / kAesBlock;
	if(ks_.hw && whole > 0)
		CtrNi(ks_, iv_, in, out, whole);
	else
		for(std::uint32_t b = 0; b < whole; b++) {
			EncryptBlock(iv_, keystream_);
			Xor16(out + b * kAesBlock, in + b * kAesBlock, keystream_);
			Increment128(iv_);
		}
	std::uint32_t done = whole * kAesBlock;
	if(done < len) {
		EncryptBlock(iv_, keystream_);
		for(std::uint32_t i = done; i < len; i++)
			out[i] = in[i] ^ keystream_[i - done];
		Increment128(iv_);
	}
}

std::uint32_t AesModeFromName(const char* name)
{
	static const char* const kNames[] = {"ECB", "CBC", "OFB", "CFB", "CTR", "CCM"};
	if(!name)
		return 0;
	for(std::uint32_t m = 0; m < 6; m++) {
		bool match = true;
		for(int i = 0; i < 3 && match; i++)
			match = name[i] != '\0' && std::toupper(static_cast<unsigned char>(name[i])) == kNames[m][i];
		if(match)
			return m + 1;
	}
	return 0;
}
