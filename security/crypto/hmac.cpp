/*
 * Computes a keyed digest by hashing the message behind one padded form of the key, then that
 * result behind another. A single template does the work, and the public functions only choose the
 * digest it runs on. One context is started anew for each hash, and what was derived from the key
 * is wiped at the end.
 */
#include "security/crypto/hmac.h"

#include <cstring>

#include "security/crypto/const_time.h"

namespace {

template <class CTX, std::uint32_t kLen, void (*Init)(CTX&), void (*Upd)(CTX&, const void*, std::uint32_t),
          void (*Fin)(CTX&, std::uint8_t*)>
void Hmac(std::uint8_t* out, const void* msg, std::uint32_t msgLen, const void* key, std::uint32_t keyLen)
{
	constexpr std::uint32_t kBlock = 64;
	std::uint8_t k[kBlock] = {};
	CTX ctx;
	// A key of exactly 64 bytes is copied as it is; one of 65 becomes its digest with zeros behind
	// it. An empty key skips the copy, so its pointer is not read.
	if(keyLen > kBlock) {
		Init(ctx);
		Upd(ctx, key, keyLen);
		Fin(ctx, k);
	}
	else if(keyLen > 0)
		std::memcpy(k, key, keyLen);

	std::uint8_t pad[kBlock];
	for(std::uint32_t i = 0; i < kBlock; i++)
		pad[i] = k[i] ^ 0x36;
	std::uint8_t inner[kLen];
	Init(ctx);
	Upd(ctx, pad, kBlock);
	Upd(ctx, msg, msgLen);
	Fin(ctx, inner);

	for(std::uint32_t i = 0; i < kBlock; i++)
		pad[i] = k[i] ^ 0x5c;
	Init(ctx);
	Upd(ctx, pad, kBlock);
	Upd(ctx, inner, kLen);
	// `out` is first written here, after key and message have been read, so it may overlap either.
	Fin(ctx, out);

	SecureWipe(k, sizeof k);
	SecureWipe(pad, sizeof pad);
	SecureWipe(inner, sizeof inner);
	SecureWipe(&ctx, sizeof ctx);
}

} // namespace

void HmacMd5(std::uint8_t out[kMd5Len], const void* msg, std::uint32_t msgLen, const void* key, std::uint32_t keyLen)
{
	Hmac<MD5_STATE, kMd5Len, Md5Init, Md5Update, Md5Final>(out, msg, msgLen, key, keyLen);
}

void HmacSha1(std::uint8_t out[kSha1Len], const void* msg, std::uint32_t msgLen, const void* key, std::uint32_t keyLen)
{
	Hmac<SHA1_STATE, kSha1Len, Sha1Init, Sha1Update, Sha1Final>(out, msg, msgLen, key, keyLen);
}

void HmacSha256(std::uint8_t out[kSha256Len], const void* msg, std::uint32_t msgLen, const void* key,
                std::uint32_t keyLen)
{
	Hmac<SHA256_STATE, kSha256Len, Sha256Init, Sha256Update, Sha256Final>(out, msg, msgLen, key, keyLen);
}
