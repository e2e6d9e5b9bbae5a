/*
 * Makes a DTLS client prove that it receives at its claimed address before it gets a session.
 * ParseDtlsClientHello splits a datagram into views, valid only as long as the datagram; Make
 * binds those fields and the address into a MAC, HelloVerifyRequest wraps it for sending, and
 * Check recomputes it for the returned hello. Make and Check must run on the same DTLS_COOKIE,
 * since each object draws its own secret.
 */
#include "security/tls/dtls_cookie.h"

#include <netinet/in.h>

#include <span>

#include "security/crypto/const_time.h"
#include "security/crypto/hmac.h"
#include "security/crypto/random_state.h"
#include "security/tls/tls.h"
#include "security/tls/tls_wire.h"

namespace {

// Reads a vector with a 1- or 2-byte length, answering it with its length bytes.
bool TakeVector(std::string_view& rest, int lengthBytes, std::size_t max, std::string_view& out)
{
	if(rest.size() < std::size_t(lengthBytes))
		return false;
	std::size_t n = GetBe(reinterpret_cast<const std::uint8_t*>(rest.data()), lengthBytes);
	// On failure rest is left as it was. With a 1-byte length, 02 AA BB CC gives 02 AA BB and
	// leaves CC.
	if(n > max || rest.size() < lengthBytes + n)
		return false;
	out = rest.substr(0, lengthBytes + n);
	rest.remove_prefix(lengthBytes + n);
	return true;
}

void PutBe(std::string& out, std::uint64_t v, int n)
{
	for(int i = n - 1; i >= 0; i--)
		out += char(v >> (8 * i));
}

} // namespace

bool ParseDtlsClientHello(const std::uint8_t* data, std::size_t length, DTLS_HELLO_VIEW& out)
{
	// Record header (13) and handshake header (12), RFC 6347 sections 4.1 and 4.2.2.
	if(!data || length < 25 || data[0] != TLS_CONTENT_HANDSHAKE || data[1] != 0xFE || GetBe(data + 3, 2) != 0)
		return false;
	std::size_t recordLen = GetBe(data + 11, 2);
	// A recordLen below 12 would make recordLen - 12 wrap further down and let an oversized msgLen
	// through. Bytes after this record are ignored.
	if(recordLen > length - 13 || recordLen < 12)
		return false;
	const std::uint8_t* m = data + 13;
	std::size_t msgLen = GetBe(m + 1, 3);
	if(m[0] != TLS_MSG_CLIENT_HELLO || GetBe(m + 6, 3) != 0 || GetBe(m + 9, 3) != msgLen || msgLen > recordLen - 12)
		return false;
	out.recordSeq = GetBe(data + 5, 6);
	out.messageSeq = std::uint32_t(GetBe(m + 4, 2));
	out.body = std::string_view(reinterpret_cast<const char*>(m + 12), msgLen);
	std::string_view rest = out.body;
	if(rest.size() < 34)
		return false;
	out.version = rest.substr(0, 2);
	out.random = rest.substr(2, 32);
	rest.remove_prefix(34);
	std::string_view sid, cookie;
	if(!TakeVector(rest, 1, 32, sid) || !TakeVector(rest, 1, 255, cookie) || !TakeVector(rest, 2, 0xFFFF, out.suites) ||
	   !TakeVector(rest, 1, 255, out.compression))
		return false;
	out.sessionId = sid.substr(1);
	out.cookie = cookie.substr(1);
	// The views include their lengths: 2 bytes plus one 2-byte suite make 4, and 1 byte plus one
	// method makes 2. Extensions are not parsed, though body covers them.
	return out.suites.size() >= 4 && out.suites.size() % 2 == 0 && out.compression.size() >= 2;
}

DTLS_COOKIE::DTLS_COOKIE()
{
	RandomBytes(RandomState, std::span<std::uint8_t>(secret_, sizeof secret_));
}

DTLS_COOKIE::~DTLS_COOKIE()
{
	SecureWipe(secret_, sizeof secret_);
}

std::string DTLS_COOKIE::Make(const sockaddr_storage& peer, socklen_t peerLen, const DTLS_HELLO_VIEW& hello) const
{
	std::string input;
	if(peer.ss_family == AF_INET && peerLen >= socklen_t(sizeof(sockaddr_in))) {
		const auto& a = reinterpret_cast<const sockaddr_in&>(peer);
		input += char(4);
		input.append(reinterpret_cast<const char*>(&a.sin_addr), 4);
		input.append(reinterpret_cast<const char*>(&a.sin_port), 2);
	}
	else if(peer.ss_family == AF_INET6 && peerLen >= socklen_t(sizeof(sockaddr_in6))) {
		const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
		input += char(6);
		input.append(reinterpret_cast<const char*>(&a.sin6_addr), 16);
		input.append(reinterpret_cast<const char*>(&a.sin6_port), 2);
	}
	else
		return {};
	// The cookie and the sequence numbers stay out of the MAC, because the repeated hello differs
	// in them and would not match.
	input += hello.version;
	input += hello.random;
	// The sessionId view lacks its length byte, so it is put back to keep the field boundaries
	// unambiguous; parsing caps it at 32.
	input += char(hello.sessionId.size());
	input += hello.sessionId;
	input += hello.suites;
	input += hello.compression;
	std::uint8_t mac[kSha256Len];
	HmacSha256(mac, input.data(), std::uint32_t(input.size()), secret_, sizeof secret_);
	return std::string(reinterpret_cast<const char*>(mac), kLength);
}

bool DTLS_COOKIE::Check(const sockaddr_storage& peer, socklen_t peerLen, const DTLS_HELLO_VIEW& hello) const
{
	std::string expected = Make(peer, peerLen, hello);
	// Make returns an empty string for other address families, and without the first test an empty
	// cookie would match it. Equal sizes keep the comparison inside both buffers.
	return !expected.empty() && hello.cookie.size() == expected.size() &&
	       CtMemEqual(hello.cookie.data(), expected.data(), expected.size());
}

std::string HelloVerifyRequest(const DTLS_HELLO_VIEW& hello, std::string_view cookie)
{
	std::string body("\xFE\xFF", 2);
	body += char(cookie.size());
	body += cookie;
	std::string out(1, char(TLS_CONTENT_HANDSHAKE));
	out += "\xFE\xFF";              // DTLS 1.0 on the record, as RFC 6347 section 4.2.1 allows
	PutBe(out, hello.recordSeq, 8); // epoch 0 and the ClientHello's sequence number
	// With a 32-byte cookie the body is 2 + 1 + 32 = 35 bytes, the record's content 12 + 35 = 47
	// and the whole record 13 + 47 = 60.
	PutBe(out, 12 + body.size(), 2);
	out += char(TLS_MSG_HELLO_VERIFY_REQUEST);
	PutBe(out, body.size(), 3);
	PutBe(out, hello.messageSeq, 2);
	PutBe(out, 0, 3);
	PutBe(out, body.size(), 3);
	out += body;
	return out;
}
