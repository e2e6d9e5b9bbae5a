#pragma once

// Bounded reading and writing of the TLS wire forms (RFC 8446 section 3): big-endian
// integers and vectors with 1-, 2- or 3-byte length prefixes. Every read can fail; after
// the first failure a reader answers zeros and empty views and stays failed.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Extension types (the IANA TLS ExtensionType registry).
constexpr std::uint32_t kExtServerName = 0;
constexpr std::uint32_t kExtSupportedGroups = 10;
constexpr std::uint32_t kExtSignatureAlgorithms = 13;
constexpr std::uint32_t kExtEncryptThenMac = 22; // RFC 7366
constexpr std::uint32_t kExtSessionTicket = 35;  // RFC 5077
constexpr std::uint32_t kExtPreSharedKey = 41;
constexpr std::uint32_t kExtSupportedVersions = 43;
constexpr std::uint32_t kExtPskKeyExchangeModes = 45;
constexpr std::uint32_t kExtKeyShare = 51;
constexpr std::uint32_t kExtRenegotiationInfo = 0xff01; // RFC 5746

// Signature schemes (RFC 8446 section 4.2.3); the first two are TLS 1.2 hash and signature
// pairs (RFC 5246 section 7.4.1.4.1) a client offers for old servers.
constexpr std::uint32_t kSigRsaPkcs1Md5 = 0x0101;
constexpr std::uint32_t kSigRsaPkcs1Sha1 = 0x0201;
constexpr std::uint32_t kSigRsaPkcs1Sha256 = 0x0401;
constexpr std::uint32_t kSigRsaPssRsaeSha256 = 0x0804;

// Named groups (RFC 8446 section 4.2.7).
constexpr std::uint32_t kGroupX25519 = 0x001D;

// PSK key exchange modes (RFC 8446 section 4.2.9).
constexpr std::uint8_t kPskModeDheKe = 1;

// The server_name entry type of a host name (RFC 6066 section 3).
constexpr std::uint32_t kServerNameHostName = 0;

// The signalling suite value of a client that supports secure renegotiation (RFC 5746
// section 3.3).
constexpr std::uint32_t kTlsEmptyRenegotiationInfoScsv = 0x00FF;

class TLS_READER {
public:
	TLS_READER(const std::uint8_t* data, std::size_t length) : p_(data), n_(length) {}
	explicit TLS_READER(std::span<const std::uint8_t> s) : TLS_READER(s.data(), s.size()) {}
	explicit TLS_READER(std::string_view s) : TLS_READER(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()) {}

	std::uint32_t U8() { return Int(1); }
	std::uint32_t U16() { return Int(2); }
	std::uint32_t U24() { return Int(3); }
	std::uint32_t U32() { return Int(4); }
	// Bytes: the next n bytes.
	std::string_view Bytes(std::size_t n)
	{
		if(!ok_ || n > n_) {
			ok_ = false;
			n_ = 0;
			return {};
		}
		std::string_view v(reinterpret_cast<const char*>(p_), n);
		p_ += n;
		n_ -= n;
		return v;
	}
	// Vector: a length of `prefix` bytes, then that many bytes, as a reader of its own.
	TLS_READER Vector(int prefix)
	{
		std::string_view v = Bytes(Int(prefix));
		TLS_READER r(v);
		r.ok_ = ok_;
		return r;
	}
	std::string_view VectorBytes(int prefix) { return Bytes(Int(prefix)); }
	[[nodiscard]] bool Ok() const { return ok_; }
	[[nodiscard]] std::size_t Left() const { return n_; }
	[[nodiscard]] bool Empty() const { return n_ == 0; }
	[[nodiscard]] const std::uint8_t* Pos() const { return p_; }

private:
	std::uint32_t Int(int bytes)
	{
		if(!ok_ || n_ < std::size_t(bytes)) {
			ok_ = false;
			n_ = 0;
			return 0;
		}
		std::uint32_t v = 0;
		for(int i = 0; i < bytes; i++)
			v = v << 8 | p_[i];
		p_ += bytes;
		n_ -= std::size_t(bytes);
		return v;
	}

	const std::uint8_t* p_;
	std::size_t n_;
	bool ok_ = true;
};

// AsBytes: the bytes of a string.
inline std::span<const std::uint8_t> AsBytes(std::string_view s)
{
	return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// GetBe: the big-endian integer of the n bytes at p; PutBe64: v as 8 big-endian bytes.
inline std::uint64_t GetBe(const std::uint8_t* p, int n)
{
	std::uint64_t v = 0;
	for(int i = 0; i < n; i++)
		v = v << 8 | p[i];
	return v;
}

inline void PutBe64(std::uint8_t* p, std::uint64_t v)
{
	for(int i = 0; i < 8; i++)
		p[i] = std::uint8_t(v >> (56 - 8 * i));
}

inline void PutInt(std::string& out, std::uint32_t v, int bytes)
{
	for(int i = bytes - 1; i >= 0; i--)
		out += char(v >> (8 * i));
}
inline void Put8(std::string& out, std::uint32_t v)
{
	PutInt(out, v, 1);
}
inline void Put16(std::string& out, std::uint32_t v)
{
	PutInt(out, v, 2);
}
inline void Put24(std::string& out, std::uint32_t v)
{
	PutInt(out, v, 3);
}
inline void Put32(std::string& out, std::uint32_t v)
{
	PutInt(out, v, 4);
}
// PutVector: a length prefix of `prefix` bytes, then the bytes.
inline void PutVector(std::string& out, int prefix, std::string_view bytes)
{
	PutInt(out, std::uint32_t(bytes.size()), prefix);
	out += bytes;
}
// U16Vector: a length prefix of `prefix` bytes, then each value in 2 bytes.
inline std::string U16Vector(int prefix, std::initializer_list<std::uint32_t> values)
{
	std::string list;
	for(std::uint32_t v : values)
		Put16(list, v);
	std::string out;
	PutVector(out, prefix, list);
	return out;
}
// X25519ShareEntry: an x25519 key share entry (RFC 8446 section 4.2.8).
inline std::string X25519ShareEntry(std::string_view publicKey)
{
	std::string out;
	Put16(out, kGroupX25519);
	PutVector(out, 2, publicKey);
	return out;
}
// PutExtension: type, 2-byte length, data (RFC 8446 section 4.2).
inline void PutExtension(std::string& out, std::uint32_t type, std::string_view data)
{
	Put16(out, type);
	PutVector(out, 2, data);
}
