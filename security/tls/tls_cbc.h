#pragma once

// The receive check of a CBC record protected MAC-then-encrypt (RFC 5246 section 6.2.3.2):
// after decryption the record is content || MAC || padding || padding length, and the
// padding and the MAC are judged together so that neither a timing nor an alert tells a
// bad padding from a bad MAC (the Lucky Thirteen note of RFC 5246 and RFC 7366).

#include <cstddef>
#include <cstdint>
#include <functional>

// TLS_CBC_MAC: writes to `out` the MAC the record would carry if its content were its first
// `contentLength` bytes.
using TLS_CBC_MAC = std::function<void(std::uint8_t* out, std::size_t contentLength)>;

constexpr std::size_t kTlsCbcBlock = 16;
constexpr std::size_t kTlsCbcMaxMac = 64;

// TlsCbcCheckPaddingAndMac: `record` holds the `length` decrypted bytes. Answers the content
// length, or -1 when the padding or the MAC is wrong, or when the length cannot hold a MAC
// of `macLength` bytes and a padding length byte in whole blocks. Which bytes it reads and
// which branches it takes depend on the lengths only, never on the record's bytes: a wrong
// padding counts as none, and the MAC is checked all the same.
[[nodiscard]] int TlsCbcCheckPaddingAndMac(const std::uint8_t* record, std::size_t length, std::size_t macLength,
                                           const TLS_CBC_MAC& mac);
