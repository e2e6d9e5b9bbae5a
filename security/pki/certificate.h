#pragma once

// CERTIFICATE: one X.509 version 3 certificate with an RSA public key (RFC 5280), read
// from DER or PEM, written as DER or PEM, created self-signed, signed, and verified
// against its issuer's key. Only what the TLS engine needs is kept: five name attributes,
// the validity, the RSA key, the basic-constraints flag, the subjectAltName DNS names and
// IP addresses, and sha1WithRSAEncryption, sha256WithRSAEncryption,
// sha384WithRSAEncryption or sha512WithRSAEncryption signatures.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "security/pki/der.h"

class RSA_PRIVATE_KEY;

// The five name attributes kept, as the raw bytes of their values.
struct CERT_NAME {
	std::string country;      // C
	std::string organization; // O
	std::string unit;         // OU
	std::string commonName;   // CN
	std::string email;        // emailAddress

	bool operator==(const CERT_NAME&) const = default;
};

// Algorithm ids of the algorithm table.
enum : std::int32_t {
	kAlgRsaEncryption = 1,
	kAlgMd5 = 6,
	kAlgSha1 = 8,
	kAlgSha256 = 9,
	kAlgSha384 = 10,
	kAlgSha512 = 11,
	kAlgSha256WithRsa = 17,
	kAlgSha384WithRsa = 18,
	kAlgSha512WithRsa = 19,
	kAlgSha1WithRsa = 20,
};

// AlgorithmId: the id of an OID's content bytes, 0 when unknown. AlgorithmOid: the reverse.
[[nodiscard]] std::int32_t AlgorithmId(std::string_view oid);
[[nodiscard]] std::string AlgorithmOid(std::int32_t id);
// DigestLength of an algorithm id: 16, 20, 32, 48 or 64; 0 for others.
[[nodiscard]] std::uint32_t DigestLength(std::int32_t id);

class CERTIFICATE {
public:
	std::int32_t version = 0; // as stored: 2 for version 3
	std::uint64_t serial = 0; // the low 64 bits of the serial number
	std::int32_t signatureAlgorithm = 0;
	CERT_NAME issuer;
	DER_TIME notBefore;
	char notBeforeZone = 0;
	DER_TIME notAfter;
	char notAfterZone = 0;
	CERT_NAME subject;
	std::int32_t keyAlgorithm = 0;
	std::string modulus; // big-endian, no sign byte
	std::int32_t exponent = 0;
	bool certificateAuthority = false; // basicConstraints cA
	std::int32_t outerSignatureAlgorithm = 0;
	std::string signature;
	const CERTIFICATE* issuerRecord = nullptr; // not owned; linked by the caller
	std::string whole;                         // the complete DER
	std::uint8_t tbsDigest[64] = {};           // SHA-1, SHA-256, SHA-384 or SHA-512 of the signed part
	std::vector<std::string> dnsNames;         // subjectAltName dNSName entries
	std::vector<std::string> ipAddresses;      // subjectAltName iPAddress entries (4 or 16 bytes)

	// LoadDer: true when the certificate parsed, carries an RSA key and a signature, and
	// both signature algorithm ids agree. Malformed input of any kind answers false.
	[[nodiscard]] bool LoadDer(std::string_view der);
	// LoadPem: the certificate of the CERTIFICATE block number *counter (0 without a
	// counter); the DER goes to outDer. Afterwards the counter is advanced when another
	// block follows and set to 0 when none does.
	[[nodiscard]] bool LoadPem(std::string_view text, std::string* outDer = nullptr, int* counter = nullptr);
	// Load: LoadDer, else LoadPem.
	[[nodiscard]] bool Load(std::string_view text);

	[[nodiscard]] std::string SaveTbs() const;
	// SaveDer: the whole certificate, also kept in `whole`.
	[[nodiscard]] std::string SaveDer();
	[[nodiscard]] std::string SavePem();

	[[nodiscard]] bool IsValidAt(std::int64_t unixSeconds) const;
	[[nodiscard]] bool IsValidNow(const CLOCK& clock = SystemClock()) const;
	// IsSelfSigned: issuer and subject names are equal.
	[[nodiscard]] bool IsSelfSigned() const;

	// CreateSelfSigned: a version 3 CA certificate for the key, valid from now for `days`
	// days (14 when 0), signed with SHA-256 or SHA-1. Null texts are left out.
	[[nodiscard]] bool CreateSelfSigned(const RSA_PRIVATE_KEY& key, int days, const char* organization, bool sha256,
	                                    const char* commonName, const char* country,
	                                    const CLOCK& clock = SystemClock());
	// Sign: RSASSA-PKCS1-v1_5 of tbsDigest with the key; checked with the certificate's
	// own public key before it is kept.
	[[nodiscard]] bool Sign(const RSA_PRIVATE_KEY& key);
	// SignData: the digest of data by the signature algorithm, then Sign.
	[[nodiscard]] bool SignData(const std::uint8_t* data, std::uint32_t length, const RSA_PRIVATE_KEY& key);
	// Verify: inside its validity and signed (SHA-1/256/384/512 with RSA) by the given
	// issuer key; without one by the linked issuer record, which must be a certificate
	// authority and verify itself; else, when self-signed, by its own key.
	[[nodiscard]] bool Verify(const std::string* issuerModulus = nullptr, std::int32_t issuerExponent = 0,
	                          const CLOCK& clock = SystemClock()) const;
	// VerifySignature: only the signature, by the given key.
	[[nodiscard]] bool VerifySignature(std::string_view issuerModulus, std::int32_t issuerExponent) const;

	[[nodiscard]] bool LoadPemFile(const std::string& path);
	[[nodiscard]] bool LoadDerFile(const std::string& path);
	// LoadFile: ".crt" and ".der" read DER, anything else PEM.
	[[nodiscard]] bool LoadFile(const std::string& path);
	[[nodiscard]] bool SavePemFile(const std::string& path);

private:
	[[nodiscard]] bool ParseTbs(DER_POS p, DER_POS end);
	[[nodiscard]] bool VerifyDepth(const std::string* issuerModulus, std::int32_t issuerExponent, const CLOCK& clock,
	                               int depth) const;
};

// LoadPemBundle: every certificate of a PEM bundle (a trust store such as
// /etc/ssl/certs/ca-certificates.crt) that loads; outRefused counts those that do not.
[[nodiscard]] std::vector<CERTIFICATE> LoadPemBundle(std::string_view text, std::size_t* outRefused = nullptr);
