#pragma once

// One CoAP message over UDP (RFC 7252) with Observe (RFC 7641) and Block1/Block2
// (RFC 7959), and its codec. The codec is a pure function of bytes: no sockets, no
// clock, no logging.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "coap/coap_path.h"

// One block option (RFC 7959 section 2.2).
struct COAP_BLOCK {
	std::uint32_t Offset = 0; // byte offset of the block in the whole body
	std::uint32_t Size = 0;   // block size in bytes, 16 << SZX
	bool More = false;        // the M bit
	bool Has = false;         // the option is present

	bool operator==(const COAP_BLOCK&) const = default;
};

// The CoAP ports (RFC 7252 section 6.1 and 6.2).
inline constexpr int kCoapPort = 5683;
inline constexpr int kCoapsPort = 5684;

// Message types (RFC 7252 section 3).
inline constexpr std::uint8_t kCoapCon = 0;
inline constexpr std::uint8_t kCoapNon = 1;
inline constexpr std::uint8_t kCoapAck = 2;
inline constexpr std::uint8_t kCoapRst = 3;

// Codes are held as class * 100 + detail: 1 GET, 2 POST, 3 PUT, 4 DELETE, 205 Content.
inline constexpr std::uint32_t kCoapGet = 1;
inline constexpr std::uint32_t kCoapPost = 2;
inline constexpr std::uint32_t kCoapPut = 3;
inline constexpr std::uint32_t kCoapDelete = 4;

// RFC 7252 section 3: a token is 0 to 8 bytes.
inline constexpr std::size_t kCoapMaxTokenLen = 8;

// The option numbers the codec reads or writes (RFC 7252 section 12.2, RFC 7641, RFC 7959).
inline constexpr std::uint32_t kOptUriHost = 3;
inline constexpr std::uint32_t kOptETag = 4;
inline constexpr std::uint32_t kOptObserve = 6;
inline constexpr std::uint32_t kOptUriPath = 11;
inline constexpr std::uint32_t kOptContentFormat = 12;
inline constexpr std::uint32_t kOptMaxAge = 14;
inline constexpr std::uint32_t kOptUriQuery = 15;
inline constexpr std::uint32_t kOptBlock2 = 23;
inline constexpr std::uint32_t kOptBlock1 = 27;

struct COAP_MSG {
	std::int32_t Id = 0; // message id, 16 bits used
	std::string Payload; // payload bytes, without the marker
	std::string Token;
	std::string UriHost;       // Uri-Host; empty = absent
	COAP_PATH UriPath;         // segments separated by "/"; empty = no Uri-Path
	std::string UriQuery;      // the whole query, sent as one Uri-Query; empty = absent
	std::uint8_t Type = 0;     // kCoapCon, kCoapNon, kCoapAck, kCoapRst
	std::uint32_t Code = 0;    // class * 100 + detail
	std::int32_t Format = 0;   // Content-Format; 0 is text and also "no option"
	std::uint32_t Observe = 0; // RFC 7641: 0 to 3 bytes, so below 1 << 24
	bool HasObserve = false;
	std::uint32_t MaxAge = 0; // seconds
	bool HasMaxAge = false;
	COAP_BLOCK Block1;
	COAP_BLOCK Block2;

	// Init starts a message to send: every byte string emptied, Max-Age 0xFFFFFFFF and
	// absent, no Observe, no blocks; `path` (a zero-terminated text) becomes UriPath.
	void Init(std::uint8_t type, std::uint32_t code, std::int32_t id, const char* path = nullptr,
	          std::int32_t format = 0);
	void SetObserve(std::uint32_t value);
	void SetMaxAge(std::uint32_t seconds);
	void SetBlock1(std::uint32_t offset, std::uint32_t size, bool more);
	void SetBlock2(std::uint32_t offset, std::uint32_t size, bool more);

	bool operator==(const COAP_MSG&) const = default;
};

// CoapEncode writes the message as one datagram, options in ascending number order
// (3, 6, 11, 12, 14, 15, 23, 27). The result is empty when the message cannot be encoded:
// a token longer than 8 bytes, an option value longer than an option can carry
// (kCoapMaxOptionExt), or a block option with size 0.
[[nodiscard]] std::string CoapEncode(const COAP_MSG& msg);
// The same in two steps without allocating: CoapEncodedSize gives the datagram's length
// (0 when the message cannot be encoded), and CoapEncode(msg, out) writes it to `out`,
// which must have room for that many bytes, and returns the length.
[[nodiscard]] std::size_t CoapEncodedSize(const COAP_MSG& msg);
std::size_t CoapEncode(const COAP_MSG& msg, char* out);
// The send path's form: the datagram replaces the contents of `out`, whose storage is
// reused (it grows only for a longer datagram than any before); returns its length, 0 with
// `out` emptied when the message cannot be encoded.
std::size_t CoapEncode(const COAP_MSG& msg, std::string& out);

// CoapDecode fills `msg` from one datagram, starting from an empty message, and returns
// the number of bytes used (the whole datagram), or 0 when the bytes are no valid
// message: fewer than 4 bytes (then `msg` is untouched), a version other than 1, a token
// longer than 8 bytes, a token or option running past the end, a reserved nibble 15, or
// a block option longer than 3 bytes. After a rejection `msg` holds what was read up to
// the fault and is to be discarded.
[[nodiscard]] std::size_t CoapDecode(COAP_MSG& msg, std::string_view datagram);
[[nodiscard]] std::size_t CoapDecode(COAP_MSG& msg, const void* data, std::size_t length);

// CoapCodeName: the event-log text of the message's code, "4.04 Not Found"; "Unknown"
// for a code without a name.
const char* CoapCodeName(const COAP_MSG& msg);
const char* CoapCodeName(std::uint32_t code);
