#pragma once

// GCM: AES in Galois/Counter Mode, NIST SP 800-38D, with 16-byte tags. A message is
// SetIV, any number of SetAAD, any number of Encrypt (or Decrypt), then Finish for the tag.
// GHASH runs on PCLMULQDQ where the processor has it, else on the 4-bit table method
// (16 multiples of H made once per key and a 16-entry reduction table).
//
// Decrypt releases plaintext before the tag is known; callers that receive data use Open,
// which checks the tag first and releases nothing of a forged message. One thread at a time
// per object; the destructor wipes all key material.

#include <cstdint>

#include "security/crypto/aes.h"
#include "security/crypto/cipher.h"

constexpr std::uint32_t kGcmTagLen = 16;
constexpr std::uint64_t kGcmMaxAad = std::uint64_t(1) << 61;
constexpr std::uint64_t kGcmMaxText = (std::uint64_t(1) << 36) - 32;

class GCM final : public CIPHER {
public:
	GCM();
	~GCM() override;
	GCM(const GCM&) = delete;
	GCM& operator=(const GCM&) = delete;

	void Reset() override {}
	int GetKind() const override { return kCipherGcm; }
	void SetMode(std::uint32_t mode) override { mode_ = mode; }
	std::uint32_t GetMode() const override { return mode_; }
	// SetKey: 128, 192 or 256 bits; expands the key, makes H and its tables at once. Any
	// other length is refused: false, and every message fails until a good key is set.
	bool SetKey(const std::uint8_t* key, std::uint32_t bits) override;
	// GetKey: the key of the embedded AES.
	const std::uint8_t* GetKey(std::uint32_t* bits) const override { return aes_.GetKey(bits); }
	// SetIV starts a new message. An empty IV (or no key) is refused: false, and the
	// message fails (SetAAD/Encrypt/Decrypt false, Finish gives an unguessable tag).
	bool SetIV(const std::uint8_t* iv, std::uint32_t len) override;
	const std::uint8_t* GetIV(std::uint32_t*) const override { return nullptr; }
	// SetAAD absorbs associated data; may be called several times before any text. False
	// (nothing absorbed) after text, beyond 2^61 bytes in all, or in a failed message.
	bool SetAAD(const std::uint8_t* data, std::uint32_t len) override;
	bool SetNonce(const std::uint8_t*, std::uint32_t) override { return false; }
	bool SetTagLength(std::uint32_t) override { return false; }
	int Query() const override { return 0; }
	// Encrypt and Decrypt the next piece of text; `out` may be `in`. False (nothing
	// written, the message failed) beyond 2^36 - 32 bytes or in a failed message.
	bool Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) override;
	bool Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) override;
	// Finish writes the 16-byte tag of the message and ends it (the next one needs SetIV).
	void Finish(std::uint8_t* tag) override;

	// Seal: Encrypt of the whole text, then Finish into `tag`.
	[[nodiscard]] bool Seal(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, std::uint8_t tag[16]);
	// Open authenticates the whole ciphertext against `tag` (constant-time) before it
	// decrypts anything; call after SetIV and SetAAD. False when the tag does not match or
	// the message failed: then the `len` output bytes are zero. `out` may be `in`.
	[[nodiscard]] bool Open(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, const std::uint8_t tag[16]);

	// X = (X XOR input) * H, or X * H without input.
	void Multiply(std::uint8_t x[16], const std::uint8_t* input = nullptr) const;
	// The GHASH path chosen at SetKey.
	CRYPTO_PATH Path() const { return hw_ ? CRYPTO_PATH::kHardware : CRYPTO_PATH::kPortable; }

private:
	void BuildTable();
	void Fail();
	// X absorbs whole 16-byte blocks.
	void HashBlocks(const std::uint8_t* data, std::uint32_t blocks);
	// Whole blocks of counter mode with the hash of the ciphertext.
	void CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::uint32_t blocks, bool encrypt);
	bool Crypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt);
	void NextKeystream();

	std::uint32_t mode_ = 0;
	std::uint8_t y_[16] = {}; // counter block
	std::uint8_t keystream_[16] = {};
	std::uint8_t tagMask_[16] = {}; // E(K, J0)
	std::uint64_t aadLen_ = 0;
	std::uint64_t textLen_ = 0;
	std::uint8_t x_[16] = {}; // hash accumulator
	std::uint8_t h_[16] = {}; // E(K, 0^128)
	std::uint64_t tableHi_[16] = {}, tableLo_[16] = {};
	std::uint32_t pendingAad_ = 0;
	std::uint32_t usedKeystream_ = 0;
	AES aes_;
	bool keyed_ = false;
	bool inMessage_ = false;
	bool hw_ = false;
	alignas(16) std::uint8_t hPowers_[8][16] = {}; // H^1..H^8 for the PCLMULQDQ path
};

// IsGcmName: true when the name begins with the six letters GCMAES, in any case.
bool IsGcmName(const char* name);
