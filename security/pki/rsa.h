#pragma once

// RSA operations (RFC 8017): the raw public and private primitives, PKCS #1 v1.5
// signatures and decryption, and RSA-PSS verification. Every signature and ciphertext is
// exactly as long as the modulus, leading zero bytes kept.

#include <cstdint>
#include <string>
#include <string_view>

class RSA_PRIVATE_KEY;

// The largest modulus accepted anywhere (keys, certificates, operations): a bound on the
// work a peer's certificate or a key file can ask for.
constexpr std::size_t kMaxRsaModulusBytes = 2048; // 16384 bits

// The digests a PKCS #1 v1.5 signature can name.
enum class RSA_HASH { kSha1, kSha256, kSha384, kSha512 };

// RsaPublicOp: input^e mod n as k bytes (k = modulus length); empty when the input is not
// k bytes or not below n.
[[nodiscard]] std::string RsaPublicOp(std::string_view n, std::uint32_t e, std::string_view input);
// RsaPrivateOp: input^d mod n as k bytes, with CRT when the key has its primes and base
// blinding by a random r^e; the result is checked with the public exponent (a fault
// falls back to the plain exponent). Empty on a bad input length or value.
[[nodiscard]] std::string RsaPrivateOp(const RSA_PRIVATE_KEY& key, std::string_view input);

// RsaDigestInfo: the DER DigestInfo (RFC 8017 section 9.2) of a digest.
[[nodiscard]] std::string RsaDigestInfo(RSA_HASH hash, std::string_view digest);
// RsaPkcs1Encode: EMSA-PKCS1-v1_5 of a digest into k bytes; empty when k is too small.
[[nodiscard]] std::string RsaPkcs1Encode(RSA_HASH hash, std::string_view digest, std::size_t k);
// RsaPkcs1Sign: the k-byte RSASSA-PKCS1-v1_5 signature of a digest; empty on failure.
[[nodiscard]] std::string RsaPkcs1Sign(const RSA_PRIVATE_KEY& key, RSA_HASH hash, std::string_view digest);
// RsaPkcs1Verify: RFC 8017 section 8.2.2: the expected encoding is built and compared
// whole with s^e mod n, so neither the padding nor the DigestInfo is parsed.
[[nodiscard]] bool RsaPkcs1Verify(std::string_view n, std::uint32_t e, RSA_HASH hash, std::string_view digest,
                                  std::string_view signature);
// RsaPssVerifySha256: RSASSA-PSS (RFC 8017 section 8.1.2) with SHA-256, MGF1-SHA-256 and
// the given salt length, over the message's SHA-256 digest.
[[nodiscard]] bool RsaPssVerifySha256(std::string_view n, std::uint32_t e, std::string_view digest,
                                      std::string_view signature, std::size_t saltLen);
// RsaPkcs1Decrypt: RSAES-PKCS1-v1_5 decryption (RFC 8017 section 7.2.2).
[[nodiscard]] bool RsaPkcs1Decrypt(const RSA_PRIVATE_KEY& key, std::string_view ciphertext, std::string& out);
