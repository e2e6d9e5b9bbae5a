#pragma once

// Protocol versions and the cipher suites the TLS engine speaks, with the properties every
// record and key decision is taken from. Suite numbers are those of the IANA TLS registry.

#include <cstdint>

constexpr std::uint32_t kTls10 = 0x0301;
constexpr std::uint32_t kTls11 = 0x0302;
constexpr std::uint32_t kTls12 = 0x0303;
constexpr std::uint32_t kTls13 = 0x0304;
constexpr std::uint32_t kDtls10 = 0xFEFF;
constexpr std::uint32_t kDtls12 = 0xFEFD;
constexpr std::uint32_t kDtls13 = 0xFEFC;
// A server found nothing acceptable in supported_versions.
constexpr std::uint32_t kNoVersion = 0xFFFFFFFF;

constexpr std::uint32_t kTlsAes128GcmSha256 = 0x1301;    // TLS 1.3
constexpr std::uint32_t kTlsRsaAes128GcmSha256 = 0x009C; // RFC 5288
constexpr std::uint32_t kTlsRsaAes128CbcSha256 = 0x003C; // RFC 5246
constexpr std::uint32_t kTlsRsaAes128CbcSha = 0x002F;    // RFC 5246
constexpr std::uint32_t kTlsPskAes128Ccm8 = 0xC0A8;      // RFC 6655

// IsTls13Version: TLS 1.3 or DTLS 1.3.
[[nodiscard]] constexpr bool IsTls13Version(std::uint32_t v)
{
	return v == kTls13 || v == kDtls13;
}
// IsTls12Version: TLS 1.2 or DTLS 1.2 (SHA-256 PRF and transcript).
[[nodiscard]] constexpr bool IsTls12Version(std::uint32_t v)
{
	return v == kTls12 || v == kDtls12;
}
// IsDtlsVersion: one of the DTLS version numbers.
[[nodiscard]] constexpr bool IsDtlsVersion(std::uint32_t v)
{
	return v >= kDtls13 && v <= kDtls10;
}

[[nodiscard]] bool IsGcmSuite(std::uint32_t suite);
[[nodiscard]] bool IsCcmSuite(std::uint32_t suite);
// IsTls13Suite: a suite that only TLS 1.3 uses.
[[nodiscard]] bool IsTls13Suite(std::uint32_t suite);
// IsPskSuite: the pre-shared-key suites with AES-CCM (RFC 6655 / RFC 4279 key exchange).
[[nodiscard]] bool IsPskSuite(std::uint32_t suite);
// GetKeyBits: the AES key size of the suite; 0 when unknown.
[[nodiscard]] std::uint32_t GetKeyBits(std::uint32_t suite);
// GetTagLength: the AEAD tag length; 0 for CBC suites.
[[nodiscard]] std::uint32_t GetTagLength(std::uint32_t suite);
// GetHashBits: the MAC or PRF hash size in bits (160, 256, 384); 0 when unknown.
[[nodiscard]] std::uint32_t GetHashBits(std::uint32_t suite);
// IsSupportedSuite: one of the five suites this engine implements.
[[nodiscard]] bool IsSupportedSuite(std::uint32_t suite);
// SuiteFitsVersion: whether the suite may be used under the negotiated version (TLS 1.3
// suites only there, GCM and CCM suites only from TLS 1.2, CBC suites below 1.3).
[[nodiscard]] bool SuiteFitsVersion(std::uint32_t suite, std::uint32_t version);
