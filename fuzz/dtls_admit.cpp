// The stateless cookie exchange of the DTLS listener: any datagram from an unknown sender.
// Without this process's cookie nothing is admitted; a ClientHello that parses, given the
// cookie made for its sender, parses back to the same hello and is admitted from that
// sender only, and the HelloVerifyRequest copies its sequence numbers.

#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "security/tls/dtls_cookie.h"
#include "security/tls/dtls_peer.h"

namespace {

sockaddr_storage Sender(std::uint16_t port, socklen_t* len)
{
	sockaddr_storage s{};
	auto& a = reinterpret_cast<sockaddr_in&>(s);
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(0x7F000001);
	a.sin_port = htons(port);
	*len = sizeof a;
	return s;
}

void Put(std::string& s, std::size_t at, std::uint64_t v, int n)
{
	for(int i = 0; i < n; i++)
		s[at + std::size_t(i)] = char(v >> (8 * (n - 1 - i)));
}

// The hello's record with its cookie replaced and the lengths mended.
std::string WithCookie(const DTLS_HELLO_VIEW& hello, const std::uint8_t* data, const std::string& cookie)
{
	std::string head(reinterpret_cast<const char*>(data), 25);
	std::size_t at = 34 + 1 + hello.sessionId.size();
	std::string body(hello.body.substr(0, at));
	body += char(cookie.size());
	body += cookie;
	body += hello.body.substr(at + 1 + hello.cookie.size());
	Put(head, 11, 12 + body.size(), 2);
	Put(head, 14, body.size(), 3);
	Put(head, 22, body.size(), 3);
	return head + body;
}

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	static DTLS_SESSION_FACTORY factory(SystemClock());
	static DTLS_COOKIE cookies;
	socklen_t lenA = 0, lenB = 0;
	sockaddr_storage a = Sender(40000, &lenA), b = Sender(40001, &lenB);
	// fd -1: the HelloVerifyRequest goes nowhere.
	Check(!factory.Admit(-1, a, lenA, data, size));
	DTLS_HELLO_VIEW hello;
	if(!ParseDtlsClientHello(data, size, hello))
		return 0;
	std::string cookie = cookies.Make(a, lenA, hello);
	Check(cookie.size() == DTLS_COOKIE::kLength);
	std::string hvr = HelloVerifyRequest(hello, cookie);
	Check(hvr.size() == 13 + 12 + 3 + cookie.size() && std::memcmp(hvr.data() + 3, data + 3, 8) == 0);
	Check(hvr.compare(17, 2, reinterpret_cast<const char*>(data) + 17, 2) == 0);

	std::string rebuilt = WithCookie(hello, data, cookie);
	DTLS_HELLO_VIEW again;
	Check(ParseDtlsClientHello(reinterpret_cast<const std::uint8_t*>(rebuilt.data()), rebuilt.size(), again));
	Check(again.cookie == cookie && again.random == hello.random && again.sessionId == hello.sessionId &&
	      again.suites == hello.suites && again.compression == hello.compression &&
	      again.recordSeq == hello.recordSeq && again.messageSeq == hello.messageSeq);
	Check(cookies.Check(a, lenA, again) && !cookies.Check(b, lenB, again));
	return 0;
}
