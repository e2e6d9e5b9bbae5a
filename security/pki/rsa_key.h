#pragma once

// RSA_PRIVATE_KEY: an RSA private key with its PKCS #1 (RFC 8017 appendix A.1.2) DER form
// read and written, the PEM forms read (RFC 7468: PKCS #1, PKCS #8 PrivateKeyInfo,
// encrypted PKCS #8 with PBES2, and the traditional "Proc-Type"/"DEK-Info" encryption),
// the PEM form written, and key generation.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct RSA_BLINDING;

class RSA_PRIVATE_KEY {
public:
	// Big-endian unsigned bytes. Values read from DER keep their INTEGER content as stored
	// (a leading zero byte included); values made here are minimal.
	std::string d;
	std::string n;
	std::string p;
	std::string q;
	std::int32_t e = 0;
	// CRT values d mod (p-1), d mod (q-1) and q^-1 mod p, always computed here from d, p
	// and q (never taken from a file), empty when p or q is missing.
	std::string dp;
	std::string dq;
	std::string qinv;
	// The blinding pair of the private operation (rsa.cpp), made on first use and shared by
	// copies of the key; guarded by its own lock.
	mutable std::shared_ptr<RSA_BLINDING> blinding;

	// LoadDer: an RSAPrivateKey; true when n and d are non-empty.
	[[nodiscard]] bool LoadDer(std::string_view der);
	// SaveDer: an RSAPrivateKey of nine minimal INTEGERs (version 0, n, e, d, p, q, dp, dq,
	// qinv).
	[[nodiscard]] std::string SaveDer() const;
	// LoadPem: a PEM key (RSA PRIVATE KEY, PRIVATE KEY or ENCRYPTED PRIVATE KEY); password
	// null for none.
	[[nodiscard]] bool LoadPem(std::string_view text, const char* password);
	// Load: LoadDer of the text, else LoadPem.
	[[nodiscard]] bool Load(std::string_view text, const char* password);
	// SavePem: the "RSA PRIVATE KEY" PEM form to a file; false when it cannot be written.
	[[nodiscard]] bool SavePem(const std::string& path) const;
	[[nodiscard]] std::string SavePemText() const;
	// LoadFile: LoadPem of the whole file; false for an empty or unreadable file.
	[[nodiscard]] bool LoadFile(const std::string& path, const char* password);

	// ModulusBytes: the modulus length in bytes (leading zero bytes not counted).
	[[nodiscard]] std::size_t ModulusBytes() const;

private:
	void ComputeCrt();
	friend bool RsaGenerateKey(RSA_PRIVATE_KEY& key, std::uint32_t bits, std::int32_t e);
};

// RsaGenerateKey: a new key of exactly `bits` bits (both primes have their two top bits
// set) with public exponent e; up to 10 attempts; the key is unchanged on failure.
[[nodiscard]] bool RsaGenerateKey(RSA_PRIVATE_KEY& key, std::uint32_t bits, std::int32_t e);
