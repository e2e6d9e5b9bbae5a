#pragma once

// AES, FIPS-197, for 128, 192 and 256-bit keys, with the modes of NIST SP 800-38A (CBC,
// OFB, CFB with 128-bit segments, CTR) and CCM (SP 800-38C, RFC 3610). The key schedule is
// built lazily, at the first block after SetKey or Reset; it runs on AES-NI when the
// processor has it (see cpu_features.h), else on the portable path; both give identical
// results. One thread at a time per object. The destructor wipes all key material.

#include <cstdint>
#include <vector>

#include "security/crypto/aes_impl.h"
#include "security/crypto/cipher.h"
#include "security/crypto/cpu_features.h"

constexpr std::uint32_t kAesBlock = 16;
constexpr std::uint32_t kCcmMaxAad = 32767;     // associated data below 32768 bytes
constexpr std::uint32_t kCcmMaxPayload = 65535; // payload below 65536 bytes

class AES final : public CIPHER {
public:
	AES();
	~AES() override;
	AES(const AES&) = delete;
	AES& operator=(const AES&) = delete;

	// Reset marks the schedule stale (so OFB and CFB restart at the IV), sets the CCM
	// lengths to 0 and clears the work blocks; key, IV area and mode stay.
	void Reset() override;
	int GetKind() const override { return kCipherAes; }
	void SetMode(std::uint32_t mode) override { mode_ = mode; }
	std::uint32_t GetMode() const override { return mode_; }
	// SetKey stores a 128, 192 or 256-bit key; expands nothing yet. Any other length (or a
	// null key) is refused: false, and the object holds no key until a good one is set.
	bool SetKey(const std::uint8_t* key, std::uint32_t bits) override;
	const std::uint8_t* GetKey(std::uint32_t* bits) const override;
	// SetIV clears the 32-byte IV area and copies `len` bytes to its start (null: zeros);
	// more than 32 bytes are refused (false, IV area unchanged).
	bool SetIV(const std::uint8_t* iv, std::uint32_t len) override;
	// GetIV: the IV area; `len` receives 32.
	const std::uint8_t* GetIV(std::uint32_t* len) const override;
	// SetAAD, SetNonce and SetTagLength keep CCM's parameters; CCM checks them when it runs.
	// Refused (false, nothing kept): associated data of 32768 bytes or more, a nonce longer
	// than 16 bytes.
	bool SetAAD(const std::uint8_t* data, std::uint32_t len) override;
	bool SetNonce(const std::uint8_t* nonce, std::uint32_t len) override;
	bool SetTagLength(std::uint32_t len) override;
	int Query() const override { return 0; }
	// Encrypt and Decrypt in the stored mode; `out` may be `in`.
	// CBC, OFB, CFB, CTR: true (CBC: false, nothing written, unless `len` is a multiple of 16).
	// CCM: Encrypt writes len + tag-length bytes (the tag behind the ciphertext); Decrypt
	// reads len + tag-length bytes and writes len bytes of plaintext, true only when the tag
	// matches; a mismatch leaves the `len` output bytes zero.
	// ECB or no mode, or no key: false, nothing written.
	bool Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) override;
	bool Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len) override;
	void Finish(std::uint8_t*) override {}

	// ExpandKey builds the key schedule from the key field on the path chosen now.
	void ExpandKey();
	// EncryptBlock, DecryptBlock: one block with the current schedule (the caller expands
	// first when stale); `in` may be `out`.
	void EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
	void DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
	// EncryptEcb encrypts whole 16-byte blocks independently. False (nothing written) when
	// no key is set or `len` is not a multiple of 16.
	[[nodiscard]] bool EncryptEcb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len);

	// CCM (SP 800-38C) with explicit parameters: nonce of 7 to 13 bytes, tag of 4, 6, ... 16
	// bytes, associated data below 32768 and payload below 65536 bytes; anything else: false,
	// nothing written. EncryptCcm writes payload + tag (outLen). DecryptCcm reads ciphertext
	// and tag (`len` includes the tag), writes the plaintext (outLen) only when the tag
	// matches (compared in constant time), else zeros it and returns false.
	[[nodiscard]] bool EncryptCcm(const std::uint8_t* in, std::uint32_t len, const std::uint8_t* aad,
	                              std::uint32_t aadLen, const std::uint8_t* nonce, std::uint32_t nonceLen,
	                              std::uint8_t* out, std::uint32_t* outLen, std::uint32_t tagLen);
	[[nodiscard]] bool DecryptCcm(const std::uint8_t* in, std::uint32_t len, const std::uint8_t* aad,
	                              std::uint32_t aadLen, const std::uint8_t* nonce, std::uint32_t nonceLen,
	                              std::uint8_t* out, std::uint32_t* outLen, std::uint32_t tagLen);

	// The path of the current schedule (valid after the first block or ExpandKey).
	CRYPTO_PATH Path() const { return ks_.hw ? CRYPTO_PATH::kHardware : CRYPTO_PATH::kPortable; }
	// The expanded key, for GCM's counter mode. Expands first when stale.
	const aes_detail::SCHEDULE& Schedule();

private:
	bool HasKey() const { return keyBits_ != 0; }
	bool Crypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt);
	// Expands the key when the schedule is stale; true when this was the first block since
	// the key was set or the object reset (OFB and CFB then start from the IV).
	bool Fresh();
	void Cbc(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt);
	void Feedback(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool cfb, bool encrypt);
	void Ctr(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len);
	// CCM's CBC-MAC over B0 and the associated data blocks into work_ (RFC 3610 2.2).
	void CcmMacHeader(const std::uint8_t* aad, std::uint32_t aadLen, const std::uint8_t* nonce, std::uint32_t nonceLen,
	                  std::uint32_t payloadLen, std::uint32_t tagLen);
	// CTR encryption from counter A1 and CBC-MAC of the plaintext, together.
	void CcmPayload(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt);
	// The first tagLen bytes of E(A0) XOR the MAC into `tag`; leaves the IV area at A0.
	void CcmTag(const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint32_t tagLen, std::uint8_t* tag);
	void CcmCounter(const std::uint8_t* nonce, std::uint32_t nonceLen, std::uint32_t i);

	std::uint32_t mode_ = 0;
	std::uint32_t keyBits_ = 0;
	std::uint8_t key_[32] = {};
	std::uint8_t iv_[32] = {};
	std::vector<std::uint8_t> aad_; // kept for CCM
	std::uint8_t nonce_[16] = {};
	std::uint32_t nonceLen_ = 0;
	std::uint32_t tagLen_ = 0;
	bool stale_ = true;
	aes_detail::SCHEDULE ks_{};
	std::uint8_t feedback_[16] = {};
	std::uint8_t keystream_[16] = {};
	std::uint8_t work_[16] = {};
};

// AesModeFromName: the mode number of a cipher name's first three letters, in any case
// (ECB 1, CBC 2, OFB 3, CFB 4, CTR 5, CCM 6); anything else, or a shorter name, 0.
std::uint32_t AesModeFromName(const char* name);
