#pragma once

// Internal to security/: GHASH with PCLMULQDQ (Intel's carry-less multiplication white
// paper, bit-reflected form with aggregated reduction) and GCM's counter mode with AES-NI.
// Only for processors where UsePclmul().

#include <cstddef>
#include <cstdint>

#include "security/crypto/aes_impl.h"

namespace gcm_detail {

// Makes H^1..H^8 from H (the block E(K, 0)).
void InitPowersNi(const std::uint8_t h[16], std::uint8_t powers[8][16]);
// X = X * H.
void MultiplyNi(std::uint8_t x[16], const std::uint8_t powers[8][16]);
// X absorbs `blocks` whole blocks.
void HashBlocksNi(std::uint8_t x[16], const std::uint8_t powers[8][16], const std::uint8_t* data, size_t blocks);
enum class HASH_OF {
	kOutput, // encrypting: hash the ciphertext written
	kInput,  // decrypting: hash the ciphertext read
	kNone,   // counter mode only (the ciphertext was hashed before)
};
// Counter mode over whole blocks (32-bit counter in the last 4 bytes of `y`, advanced),
// with the hash of the ciphertext as `hash` says.
void CryptBlocksNi(const aes_detail::SCHEDULE& ks, std::uint8_t y[16], std::uint8_t x[16],
                   const std::uint8_t powers[8][16], const std::uint8_t* in, std::uint8_t* out, size_t blocks,
                   HASH_OF hash);

} // namespace gcm_detail
