#pragma once

// CIPHER: the abstract interface of the symmetric ciphers (AES with its modes, AES-GCM).
// The cipher holder CRYPTION owns one and forwards to it. The operations and their order
// are fixed; byte lengths are 32-bit unsigned counts and key lengths are in bits. Nothing
// here throws: failures come back as false.

#include <cstdint>

constexpr int kCipherAes = 0;
constexpr int kCipherGcm = 1;

// Mode numbers of AES (SetMode); any other number is no mode.
constexpr std::uint32_t kAesEcb = 1;
constexpr std::uint32_t kAesCbc = 2;
constexpr std::uint32_t kAesOfb = 3;
constexpr std::uint32_t kAesCfb = 4;
constexpr std::uint32_t kAesCtr = 5;
constexpr std::uint32_t kAesCcm = 6;

class CIPHER {
public:
	virtual ~CIPHER() = default;

	// Reset forgets per-message state (AES: chaining state and CCM lengths; GCM: nothing).
	virtual void Reset() = 0;
	// GetKind: kCipherAes or kCipherGcm.
	virtual int GetKind() const = 0;
	virtual void SetMode(std::uint32_t mode) = 0;
	virtual std::uint32_t GetMode() const = 0;
	// SetKey installs a key of 128, 192 or 256 bits; false (and no usable key: every
	// encryption fails until a good key is set) for any other length or a null key.
	virtual bool SetKey(const std::uint8_t* key, std::uint32_t bits) = 0;
	// GetKey: the stored key bytes; `bits` (when given) receives the key length in bits.
	virtual const std::uint8_t* GetKey(std::uint32_t* bits) const = 0;
	// SetIV: AES copies up to 32 bytes into its IV area (null: all zero); GCM starts a new
	// message. False when refused (AES: more than 32 bytes; GCM: empty IV or no key).
	virtual bool SetIV(const std::uint8_t* iv, std::uint32_t len) = 0;
	virtual const std::uint8_t* GetIV(std::uint32_t* len) const = 0;
	// SetAAD: associated data (AES: kept for CCM; GCM: absorbed). False when refused.
	virtual bool SetAAD(const std::uint8_t* data, std::uint32_t len) = 0;
	// SetNonce and SetTagLength: kept for CCM by AES (false beyond the field sizes);
	// GCM has neither and answers false.
	virtual bool SetNonce(const std::uint8_t* nonce, std::uint32_t len) = 0;
	virtual bool SetTagLength(std::uint32_t len) = 0;
	virtual int Query() const = 0;
	// Encrypt and Decrypt `len` bytes from `in` to `out` (which may be `in`).
	virtual bool Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) = 0;
	virtual bool Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) = 0;
	// Finish: GCM writes the 16-byte tag; AES does nothing (CCM puts its tag behind the text).
	virtual void Finish(std::uint8_t* tag) = 0;
};
