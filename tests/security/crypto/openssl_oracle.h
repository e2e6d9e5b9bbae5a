#pragma once

// OpenSSL's libcrypto as the reference for differential tests and fuzz targets (never
// linked into the application). Byte vectors in, byte vectors out; every function answers
// false when OpenSSL refuses the input.

#include <cstddef>
#include <cstdint>
#include <vector>

using BYTES = std::vector<std::uint8_t>;

// AES-GCM with a 16-byte tag; `out` gets the ciphertext, `tag` the tag.
bool OsslGcmSeal(const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& plain, BYTES& out, BYTES& tag);
// True only when the tag verifies; `out` then holds the plaintext.
bool OsslGcmOpen(const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& cipher, const BYTES& tag,
                 BYTES& out);
// AES-CCM with a tag of tag.size() / tagLen bytes.
bool OsslCcmSeal(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& plain, size_t tagLen, BYTES& out,
                 BYTES& tag);
bool OsslCcmOpen(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& cipher, const BYTES& tag,
                 BYTES& out);
// Unauthenticated AES modes without padding: "cbc", "ofb", "cfb", "ctr".
bool OsslAesMode(const char* mode, bool encrypt, const BYTES& key, const BYTES& iv, const BYTES& in, BYTES& out);
