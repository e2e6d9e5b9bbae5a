#pragma once

// HMAC, RFC 2104, over MD5, SHA-1 and SHA-256 (all with 64-byte blocks). A key longer than
// 64 bytes is replaced by its digest first; a shorter key is padded with zeros.

#include <cstdint>

#include "security/crypto/md5.h"
#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"

void HmacMd5(std::uint8_t out[kMd5Len], const void* msg, std::uint32_t msgLen, const void* key, std::uint32_t keyLen);
void HmacSha1(std::uint8_t out[kSha1Len], const void* msg, std::uint32_t msgLen, const void* key, std::uint32_t keyLen);
void HmacSha256(std::uint8_t out[kSha256Len], const void* msg, std::uint32_t msgLen, const void* key,
                std::uint32_t keyLen);
