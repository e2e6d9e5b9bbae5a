#pragma once

// Decryption of the two encrypted private-key forms: the traditional PEM encryption of
// RFC 1421 headers as OpenSSL writes it ("Proc-Type: 4,ENCRYPTED", "DEK-Info: AES-128-CBC,
// <IV>", key from MD5 as EVP_BytesToKey makes it) and PKCS #8 EncryptedPrivateKeyInfo
// (RFC 5958) with PBES2 (RFC 8018): PBKDF2 with HMAC-SHA1 or HMAC-SHA256 and AES-CBC.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TRADITIONAL_PEM_HEADER {
	bool encrypted = false;    // a DEK-Info header was found
	std::uint32_t keyBits = 0; // 128, 192 or 256
	std::string iv;            // exactly 16 bytes
};

// ParseTraditionalPemHeader: reads the header lines at the start of a PEM body; outBody
// gets the position where the Base64 starts. False for a DEK-Info that names anything but
// AES-128/192/256-CBC or whose IV is not 16 bytes of hexadecimal.
[[nodiscard]] bool ParseTraditionalPemHeader(std::string_view body, TRADITIONAL_PEM_HEADER& out, std::size_t& outBody);
// DecryptTraditionalPem: decrypts data in place; false on a wrong padding (usually a wrong
// password).
[[nodiscard]] bool DecryptTraditionalPem(const TRADITIONAL_PEM_HEADER& header, std::string_view password,
                                         std::string& data);
// DecryptPkcs8: the PrivateKeyInfo inside an EncryptedPrivateKeyInfo; false for another
// scheme, an iteration count above a million or a wrong password.
[[nodiscard]] bool DecryptPkcs8(std::string_view der, std::string_view password, std::string& out);
// AesCbcDecrypt: AES-CBC decryption of whole blocks followed by removal of the PKCS #7
// padding; false on a bad length or padding.
[[nodiscard]] bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string& data);
