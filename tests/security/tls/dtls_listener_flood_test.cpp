// A DTLS listening socket under a flood of senders that complete the cookie exchange and
// then fall silent, each from an address of its own on the loopback: the socket keeps a
// fixed number of handshakes under way, and a client of ours that finished its handshake
// before goes on exchanging data during and after the flood.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "net/skt.h"
#include "security/tls/dtls_cookie.h"
#include "security/tls/dtls_peer.h"
#include "security/tls/tls_session_cache.h"
#include "tests/security/tls/dtls_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/heap_in_use.h"

namespace {

const std::string kKey = "secret psh";
const std::string kLoop = "127.0.0.1";

void PutBe(std::string& d, std::size_t at, std::uint64_t v, int n)
{
	for(int i = 0; i < n; i++)
		d[at + std::size_t(i)] = char(v >> (8 * (n - 1 - i)));
}

// `hello` (a ClientHello without a cookie, alone in its record) as the second ClientHello
// of RFC 6347 section 4.2.1: carrying `cookie`, with message and record sequence 1.
std::string WithCookie(const std::string& hello, const std::string& cookie)
{
	DTLS_HELLO_VIEW view;
	if(!ParseDtlsClientHello(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size(), view))
		return {};
	// The cookie vector: its length byte, then the (empty) cookie.
	const std::size_t at = std::size_t(view.cookie.data() - hello.data()) - 1;
	std::string out = hello.substr(0, at) + char(cookie.size()) + cookie + hello.substr(at + 1 + view.cookie.size());
	const std::size_t body = out.size() - 13 - 12;
	PutBe(out, 5, 1, 6);          // record sequence number
	PutBe(out, 11, body + 12, 2); // record length
	PutBe(out, 13 + 1, body, 3);  // message length
	PutBe(out, 13 + 4, 1, 2);     // message_seq
	PutBe(out, 13 + 9, body, 3);  // fragment length
	return out;
}

struct DtlsListenerFlood : ::testing::Test {
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache{clock};
	DTLS_SESSION_FACTORY factory{clock, &cache};
	SKT listener{clock};
	sockaddr_storage listenerAddr{};
	socklen_t listenerLen = 0;
	std::string heard; // plaintext the listener read, in order

	void SetUp() override
	{
		SetDtlsFactory(&factory);
		ASSERT_TRUE(listener.Open(0, false, false, &kLoop, 0));
		listener.UseDtls(true);
		listener.AcceptSessions = true;
		listener.PskKey = kKey;
		listenerLen = sizeof listenerAddr;
		getsockname(listener.Handle, reinterpret_cast<sockaddr*>(&listenerAddr), &listenerLen);
	}
	void TearDown() override { SetDtlsFactory(nullptr); }

	// Reads everything waiting at the listener; plaintext is answered with "re:" and it.
	void PumpListener()
	{
		std::uint8_t buf[2048];
		do {
			int n = listener.Recv(buf, sizeof buf);
			if(n > 0) {
				std::string text(reinterpret_cast<char*>(buf), std::size_t(n));
				heard += text;
				std::string answer = "re:" + text;
				EXPECT_TRUE(listener.Send(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()));
			}
		} while(!listener.Drained);
	}

	// `client` sends `text` (finishing its handshake first when it must) and reads the
	// answer; false when the answer did not come.
	bool Exchange(SKT& client, const std::string& text)
	{
		bool sent = false;
		const int port = ntohs(reinterpret_cast<sockaddr_in&>(listenerAddr).sin_port);
		for(int i = 0; i < 200; i++) {
			if(!sent)
				sent = client.SendTo(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &kLoop, port, 0);
			PumpListener();
			if(client.Handle >= 0) {
				pollfd p{client.Handle, POLLIN, 0};
				poll(&p, 1, 10);
			}
			std::uint8_t buf[2048];
			for(int n; (n = client.Recv(buf, sizeof buf)) != 0 || !client.Drained;)
				if(n > 0 && std::string(reinterpret_cast<char*>(buf), std::size_t(n)) == "re:" + text)
					return true;
		}
		return false;
	}

	std::unique_ptr<SKT> NewClient()
	{
		auto c = std::make_unique<SKT>(clock);
		c->Datagram = true;
		c->UseDtls(true);
		c->PskKey = kKey;
		c->PskId = "device-1";
		return c;
	}

	// A sender at 127.9.x.y sends `hello`, returns the cookie of the listener's
	// HelloVerifyRequest and goes silent. False when the exchange did not happen.
	bool HalfOpen(int n, const std::string& hello)
	{
		int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if(fd < 0)
			return false;
		sockaddr_in from{};
		from.sin_family = AF_INET;
		from.sin_addr.s_addr = htonl(0x7F090000u | std::uint32_t(n / 250) << 8 | std::uint32_t(n % 250 + 1));
		bool ok = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
		          sendto(fd, hello.data(), hello.size(), 0, reinterpret_cast<sockaddr*>(&listenerAddr), listenerLen) ==
		              ssize_t(hello.size());
		if(ok) {
			PumpListener();
			pollfd p{fd, POLLIN, 0};
			char hvr[256];
			ssize_t got = poll(&p, 1, 1000) == 1 ? recv(fd, hvr, sizeof hvr, 0) : -1;
			ok = got == ssize_t(13 + 12 + 3 + DTLS_COOKIE::kLength);
			if(ok) {
				std::string second = WithCookie(hello, std::string(hvr + 28, DTLS_COOKIE::kLength));
				ok = sendto(fd, second.data(), second.size(), 0, reinterpret_cast<sockaddr*>(&listenerAddr),
				            listenerLen) == ssize_t(second.size());
				PumpListener();
			}
		}
		close(fd);
		return ok;
	}
};

TEST_F(DtlsListenerFlood, HandshakesUnderWayStayCappedAndAFinishedSessionKeepsWorking)
{
	// What our own client says first: its ClientHello without a cookie.
	UDP_END c, s;
	auto probe = factory.NewClient(c.fd, s.addr, s.len, {kKey, "device-1", {}});
	ASSERT_TRUE(probe && probe->Handshake());
	const std::string hello = s.Recv(1000);
	ASSERT_FALSE(WithCookie(hello, std::string(DTLS_COOKIE::kLength, 'c')).empty());

	auto known = NewClient();
	ASSERT_TRUE(Exchange(*known, "before"));
	ASSERT_EQ(listener.SessionCount(), 1u);

	// Twenty thousand senders. A session in its handshake holds some 20 kB, so keeping them
	// all would take about 400 MB of heap; the ones kept take some 5 MB.
	constexpr int kSenders = 20000;
	constexpr std::size_t kHeapBound = 16u << 20;
	const std::size_t heapBefore = HeapInUse();
	std::size_t heapMost = heapBefore;
	for(int i = 0; i < kSenders; i++) {
		ASSERT_TRUE(HalfOpen(i, hello)) << "sender " << i;
		if(i % 2000 == 1999) {
			ASSERT_TRUE(Exchange(*known, "during " + std::to_string(i)));
			EXPECT_EQ(listener.SessionCount(), 1 + SKT::kMaxHalfOpen);
			heapMost = std::max(heapMost, HeapInUse());
		}
	}
	EXPECT_EQ(listener.SessionCount(), 1 + SKT::kMaxHalfOpen);
	EXPECT_LT(heapMost - heapBefore, kHeapBound);

	// After the flood the finished session still works, and a new client still gets in.
	EXPECT_TRUE(Exchange(*known, "after"));
	auto late = NewClient();
	EXPECT_TRUE(Exchange(*late, "late"));
	EXPECT_EQ(listener.SessionCount(), 1 + SKT::kMaxHalfOpen);
	EXPECT_NE(heard.find("during 19999"), std::string::npos);
}

} // namespace
