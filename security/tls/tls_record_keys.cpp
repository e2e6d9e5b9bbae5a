#include "security/tls/tls_record_keys.h"

#include "security/crypto/cipher.h"
#include "security/crypto/const_time.h"

TLS_RECORD_KEYS::~TLS_RECORD_KEYS()
{
	Wipe();
}

void TLS_RECORD_KEYS::Wipe()
{
	for(std::string* s : {&key, &iv, &macKey}) {
		SecureWipe(s->data(), s->size());
		s->clear();
	}
	kind = TLS_PROTECTION::NONE;
}

bool TLS_RECORD_KEYS::Install(TLS_PROTECTION newKind, std::string newKey, std::string newIv, std::string newMacKey,
                              std::uint32_t newTagLen)
{
	Wipe();
	kind = newKind;
	key = std::move(newKey);
	iv = std::move(newIv);
	macKey = std::move(newMacKey);
	tagLen = newTagLen;
	macLen = std::uint32_t(macKey.size());
	const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
	std::uint32_t bits = std::uint32_t(key.size() * 8);
	switch(kind) {
	case TLS_PROTECTION::TLS13_GCM:
	case TLS_PROTECTION::AEAD_GCM:
		// The IV given to GCM here is only a placeholder: every record starts its own message
		// with its nonce.
		return cipher.Init(kCipherGcm, 1, k, bits, reinterpret_cast<const std::uint8_t*>(kZeroNonce), 12);
	case TLS_PROTECTION::AEAD_CCM: return cipher.Init(kCipherAes, kAesCcm, k, bits, nullptr, 0);
	case TLS_PROTECTION::CBC_HMAC:
		// The IV of the key block matters only to TLS 1.0, whose records chain on.
		return cipher.Init(kCipherAes, kAesCbc, k, bits, reinterpret_cast<const std::uint8_t*>(iv.data()),
		                   std::uint32_t(iv.size()));
	case TLS_PROTECTION::NONE: break;
	}
	return false;
}
