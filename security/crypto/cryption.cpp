/*
 * Passes keys, message data and tags to the one cipher in cipher_, answering false or doing
 * nothing while it is null. Init and the lookup by name both go through the SetCipher that takes a
 * kind, the only place where cipher_ changes. A GCM message needs the key first, then the IV, then
 * associated data, then text.
 */
#include "security/crypto/cryption.h"

#include "security/crypto/aes.h"
#include "security/crypto/gcm.h"

CRYPTION::CRYPTION() = default;
CRYPTION::~CRYPTION() = default;

bool CRYPTION::SetCipher(int kind, std::uint32_t mode)
{
	if(kind != kCipherAes && kind != kCipherGcm) {
		cipher_.reset();
		return false;
	}
	if(!cipher_ || cipher_->GetKind() != kind) {
		if(kind == kCipherGcm)
			cipher_ = std::make_unique<GCM>();
		else
			cipher_ = std::make_unique<AES>();
	}
	cipher_->SetMode(mode);
	return true;
}

bool CRYPTION::SetCipher(const char* name)
{
	if(IsGcmName(name))
		return SetCipher(kCipherGcm, 1);
	std::uint32_t mode = AesModeFromName(name);
	// Mode 0 marks an unknown name; the short circuit then leaves the held cipher and its mode
	// alone.
	return mode != 0 && SetCipher(kCipherAes, mode);
}

bool CRYPTION::SetKey(const std::uint8_t* key, std::uint32_t bits)
{
	if(!cipher_)
		return false;
	(void)cipher_->SetKey(key, bits);
	return true;
}

void CRYPTION::SetIV(const std::uint8_t* iv, std::uint32_t len)
{
	// A refused IV surfaces later with GCM: no message is open, so Encrypt and Decrypt return
	// false.
	if(cipher_)
		cipher_->SetIV(iv, len);
}

bool CRYPTION::SetAAD(const std::uint8_t* data, std::uint32_t len)
{
	return cipher_ && cipher_->SetAAD(data, len);
}

bool CRYPTION::SetNonce(const std::uint8_t* nonce, std::uint32_t len)
{
	return cipher_ && cipher_->SetNonce(nonce, len);
}

bool CRYPTION::SetTagLength(std::uint32_t len)
{
	return cipher_ && cipher_->SetTagLength(len);
}

void CRYPTION::Finish(std::uint8_t* tag)
{
	if(cipher_)
		cipher_->Finish(tag);
}

bool CRYPTION::Init(int kind, std::uint32_t mode, const std::uint8_t* key, std::uint32_t bits, const std::uint8_t* iv,
                    std::uint32_t ivLen)
{
	if(!SetCipher(kind, mode))
		return false;
	// GCM's SetKey ends any open message and its SetIV needs a key, so the key goes first.
	cipher_->SetKey(key, bits);
	cipher_->SetIV(iv, ivLen);
	cipher_->Reset();
	return true;
}

bool CRYPTION::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return cipher_ && cipher_->Encrypt(in, out, len);
}

bool CRYPTION::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return cipher_ && cipher_->Decrypt(in, out, len);
}

bool CRYPTION::Open(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, const std::uint8_t* tag)
{
	// The cast gives null for AES and for an empty cipher_ alike; out is then left untouched.
	auto* gcm = dynamic_cast<GCM*>(cipher_.get());
	return gcm && gcm->Open(in, out, len, tag);
}
