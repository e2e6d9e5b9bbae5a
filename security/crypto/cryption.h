#pragma once

// CRYPTION: the one way the rest of the system uses a symmetric cipher. It owns at most
// one CIPHER (AES or GCM) of the kind asked for, sets its mode and forwards keys, IVs,
// associated data, nonces, tag lengths, encryption, decryption and tag output to it.
// Without a cipher every operation answers false (or 0) and does nothing.

#include <cstdint>
#include <memory>

#include "security/crypto/cipher.h"

class CRYPTION {
public:
	CRYPTION();
	virtual ~CRYPTION();
	CRYPTION(const CRYPTION&) = delete;
	CRYPTION& operator=(const CRYPTION&) = delete;

	// SetCipher by kind: keeps the held cipher when it is of that kind (key and IV stay),
	// else replaces it with a new AES (kind 0) or GCM (kind 1); then sets the mode. Any other
	// kind drops the cipher and answers false.
	bool SetCipher(int kind, std::uint32_t mode);
	// SetCipher by name: "GCMAES..." (any case) selects GCM with mode 1; otherwise the first
	// three letters name an AES mode (AesModeFromName). An unknown name changes nothing.
	bool SetCipher(const char* name);
	// SetKey: true whenever a cipher is held (the cipher's own answer is not passed on).
	bool SetKey(const std::uint8_t* key, std::uint32_t bits);
	void SetIV(const std::uint8_t* iv, std::uint32_t len);
	bool SetAAD(const std::uint8_t* data, std::uint32_t len);
	bool SetNonce(const std::uint8_t* nonce, std::uint32_t len);
	bool SetTagLength(std::uint32_t len);
	void Finish(std::uint8_t* tag);
	// Init installs a key: SetCipher(kind, mode), then the cipher's SetKey, SetIV and Reset
	// in this order. False when no cipher could be selected.
	bool Init(int kind, std::uint32_t mode, const std::uint8_t* key, std::uint32_t bits, const std::uint8_t* iv,
	          std::uint32_t ivLen);
	virtual bool Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len);
	virtual bool Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len);
	// Open: for a GCM message (after SetIV and SetAAD), authenticates the ciphertext against
	// the 16-byte `tag` before decrypting (GCM::Open). False for any other cipher, a wrong
	// tag (the output then zero) or no cipher. CCM's Decrypt checks its own tag.
	[[nodiscard]] bool Open(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, const std::uint8_t* tag);

	// The held cipher (null when none), e.g. for GetKind in tests and diagnostics.
	CIPHER* Cipher() const { return cipher_.get(); }

private:
	std::unique_ptr<CIPHER> cipher_;
};
