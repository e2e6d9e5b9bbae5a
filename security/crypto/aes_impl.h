#pragma once

// Internal to security/: the AES key schedule and the block functions of both paths, shared
// by AES (modes, CCM) and GCM. The hardware functions may only run where CpuHasAesNi().

#include <cstddef>
#include <cstdint>

namespace aes_detail {

struct SCHEDULE {
	// Encryption round keys 0..Nr as the bytes of the FIPS-197 words (big-endian), and
	// for the AES-NI path the Nr-1 decryption round keys InvMixColumns(round key Nr-1..1).
	alignas(16) std::uint8_t enc[15][16];
	alignas(16) std::uint8_t dec[13][16];
	int rounds = 0; // 10, 12 or 14; 0: no key
	bool hw = false;
};

// Expand builds the schedule of a 16, 24 or 32-byte key; the decryption keys of the AES-NI
// path when `hw`.
void Expand(SCHEDULE& ks, const std::uint8_t* key, std::uint32_t keyBytes, bool hw);

void EncryptBlockPortable(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16]);
void DecryptBlockPortable(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16]);

// SubWordNi: the S-box on each of the four bytes, with AESKEYGENASSIST (no table look-up
// by key bytes). AES-NI only.
void SubWordNi(std::uint8_t t[4]);

void MakeDecryptKeysNi(SCHEDULE& ks);
void EncryptBlockNi(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16]);
void DecryptBlockNi(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16]);
void EncryptBlocksNi(const SCHEDULE& ks, const std::uint8_t* in, std::uint8_t* out, size_t blocks);
void CbcDecryptNi(const SCHEDULE& ks, std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, size_t blocks);
// CtrNi: out = in XOR E(counter), counter advanced per block as a 128-bit big-endian number.
void CtrNi(const SCHEDULE& ks, std::uint8_t counter[16], const std::uint8_t* in, std::uint8_t* out, size_t blocks);
// CcmNi: CBC-MAC and CTR of CCM over whole blocks in one pass: `mac` absorbs the plaintext
// (the input when encrypting, the output when decrypting), `counter` advances per block.
void CcmNi(const SCHEDULE& ks, std::uint8_t mac[16], std::uint8_t counter[16], const std::uint8_t* in,
           std::uint8_t* out, size_t blocks, bool encrypt);

inline void EncryptBlock(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	if(ks.hw)
		EncryptBlockNi(ks, in, out);
	else
		EncryptBlockPortable(ks, in, out);
}

inline void DecryptBlock(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	if(ks.hw)
		DecryptBlockNi(ks, in, out);
	else
		DecryptBlockPortable(ks, in, out);
}

inline void Xor16(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b)
{
	for(int i = 0; i < 16; i++)
		out[i] = a[i] ^ b[i];
}

// Increments a 16-byte block as one 128-bit big-endian number (all ones wraps to zero).
inline void Increment128(std::uint8_t block[16])
{
	for(int i = 15; i >= 0; i--)
		if(++block[i] != 0)
			break;
}

} // namespace aes_detail
