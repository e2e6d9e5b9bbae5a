// The GET client against a scripted server on loopback: framing, redirects, https
// through the encryption hook, time-outs, caps and the texts of its failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "net/http_client.h"
#include "net/tcp_socket.h"
#include "tests/support/http_test_server.h"

namespace {

using namespace std::chrono_literals;

TEST(HttpUrl, ParseAndResolve)
{
	struct CASE {
		const char* text;
		const char* expect; // ToString(), or nullptr when Parse must fail
	};
	const CASE cases[] = {
	    {"updates.example.org/versions.json?PID=F;OS=LinuxOS;V=1;R=4",
	     "http://updates.example.org/versions.json?PID=F;OS=LinuxOS;V=1;R=4"},
	    {"HTTPS://Host:443/a", "https://Host/a"},
	    {"http://host:8080", "http://host:8080/"},
	    {"http://[::1]:81/x#frag", "http://[::1]:81/x"},
	    {"https://h?q=1", "https://h/?q=1"},
	    {"ftp://host/x", nullptr},
	    {"http://user@host/", nullptr},
	    {"http:///path", nullptr},
	    {"http://host:0/", nullptr},
	    {"http://host:70000/", nullptr},
	    {"http://host:8a/", nullptr},
	    {"http://[::1/", nullptr},
	    // Brackets hold an IPv6 address, nothing else.
	    {"http://[::ffff:192.0.2.1]/", "http://[::ffff:192.0.2.1]/"},
	    {"[[st1]//.", nullptr},
	    {"http://[[::1]]/", nullptr},
	    {"http://[host]/", nullptr},
	    {"http://[]/", nullptr},
	    {"http://[::1]]/", nullptr},
	    {"http://[::1]x/", nullptr},
	    {"http://[::1%25eth0]/", nullptr},
	    {"http://host/a b", nullptr},
	    {"http://host/a\r\nX-Injected: 1", nullptr},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.text);
		HTTP_URL url;
		std::string error;
		bool ok = HTTP_URL::Parse(c.text, url, error);
		ASSERT_EQ(ok, c.expect != nullptr) << error;
		if(!ok) {
			EXPECT_FALSE(error.empty());
			continue;
		}
		EXPECT_EQ(url.ToString(), c.expect);
		// Written out, it reads back as the same address.
		HTTP_URL again;
		ASSERT_TRUE(HTTP_URL::Parse(url.ToString(), again, error)) << error;
		EXPECT_EQ(again.ToString(), url.ToString());
		EXPECT_EQ(again.host, url.host);
	}

	HTTP_URL base;
	std::string error;
	ASSERT_TRUE(HTTP_URL::Parse("https://h:8443/dir/page?x=1", base, error));
	const std::pair<const char*, const char*> refs[] = {
	    {"http://other/p", "http://other/p"},
	    {"//other:1/p", "https://other:1/p"},
	    {"/root", "https://h:8443/root"},
	    {"?y=2", "https://h:8443/dir/page?y=2"},
	    {"sibling.json", "https://h:8443/dir/sibling.json"},
	    {"", "https://h:8443/dir/page?x=1"},
	};
	for(const auto& [ref, expect] : refs) {
		SCOPED_TRACE(ref);
		HTTP_URL out;
		ASSERT_TRUE(base.Resolve(ref, out, error)) << error;
		EXPECT_EQ(out.ToString(), expect);
	}
}

class HttpClient : public ::testing::Test {
protected:
	HTTP_TEST_SERVER server;
	HTTP_OPTIONS options;

	void SetUp() override
	{
		ASSERT_TRUE(server.Listening());
		options.idleTimeout = 2s;
		options.totalTimeout = 10s;
	}
};

TEST_F(HttpClient, ReadsSizedChunkedAndCloseDelimitedBodies)
{
	server.Reply("/sized", HTTP_TEST_SERVER::Response("sized body"));
	server.Reply("/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nchu\r\n4\r\nnked\r\n0\r\n\r\n");
	server.Reply("/close", "HTTP/1.1 200 OK\r\n\r\nto the end");
	std::string big(300000, 'b');
	server.Reply("/big", HTTP_TEST_SERVER::Response(big));
	const std::pair<const char*, std::string> cases[] = {
	    {"/sized", "sized body"}, {"/chunked", "chunked"}, {"/close", "to the end"}, {"/big", big}};
	for(const auto& [target, body] : cases) {
		SCOPED_TRACE(target);
		HTTP_RESULT r = HttpGet(server.Url(target), options);
		ASSERT_TRUE(r.Ok()) << r.error;
		EXPECT_EQ(r.status, 200);
		EXPECT_EQ(r.body, body);
	}
	// The request line carries the target unchanged, with Host and Connection: close.
	std::string first = server.Requests().front();
	EXPECT_EQ(first.substr(0, first.find("\r\n")), "GET /sized HTTP/1.1");
	EXPECT_NE(first.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
	EXPECT_NE(first.find("Connection: close"), std::string::npos);
}

TEST_F(HttpClient, FollowsRedirectsUpToTheLimit)
{
	HTTP_TEST_SERVER other;
	other.Reply("/final?x=1", HTTP_TEST_SERVER::Response("arrived"));
	server.Reply("/start", HTTP_TEST_SERVER::Response("", 302, "Location: /hop\r\n"));
	server.Reply("/hop", HTTP_TEST_SERVER::Response("", 301, "Location: " + other.Url("/final?x=1") + "\r\n"));
	HTTP_RESULT r = HttpGet(server.Url("/start"), options);
	ASSERT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, "arrived");
	EXPECT_EQ(r.url, other.Url("/final?x=1"));

	server.Reply("/loop", HTTP_TEST_SERVER::Response("", 307, "Location: /loop\r\n"));
	r = HttpGet(server.Url("/loop"), options);
	EXPECT_NE(r.error.find("Too many redirects"), std::string::npos) << r.error;
	EXPECT_EQ(server.Requests().size(), 2u + 6u); // the first request and five redirects

	server.Reply("/nowhere", HTTP_TEST_SERVER::Response("", 302));
	r = HttpGet(server.Url("/nowhere"), options);
	EXPECT_NE(r.error.find("without a Location"), std::string::npos) << r.error;
}

TEST_F(HttpClient, ReportsEveryFailureWithAText)
{
	server.Reply("/error", HTTP_TEST_SERVER::Response("broken", 500));
	server.Reply("/big", HTTP_TEST_SERVER::Response(std::string(2000, 'x')));
	server.Reply("/garbage", "SSH-2.0-server\r\n\r\n");
	server.Reply("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
	server.Hang("/hang");
	int closedPort = 0;
	{
		HTTP_TEST_SERVER gone; // a port that was just free and is closed again
		closedPort = gone.Port();
	}

	HTTP_OPTIONS capped = options;
	capped.maxBody = 1000;
	HTTP_OPTIONS quick = options;
	quick.idleTimeout = 300ms;
	struct CASE {
		const char* name;
		std::string url;
		const HTTP_OPTIONS* options;
		const char* error;
	};
	const CASE cases[] = {
	    {"error status", server.Url("/error"), &options, "answered 500"},
	    {"body over the cap", server.Url("/big"), &capped, "larger than 1000"},
	    {"not HTTP", server.Url("/garbage"), &options, "not HTTP"},
	    {"cut short", server.Url("/cut"), &options, "before the whole reply"},
	    {"no answer", server.Url("/hang"), &quick, "Timed out"},
	    {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", &options, "Cannot connect"},
	    {"bad address", "gopher://host/", &options, "Unsupported address"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		auto start = std::chrono::steady_clock::now();
		HTTP_RESULT r = HttpGet(c.url, *c.options);
		EXPECT_FALSE(r.Ok());
		EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
		EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
	}
	HTTP_RESULT r = HttpGet(server.Url("/error"), options);
	EXPECT_EQ(r.status, 500);
	EXPECT_EQ(r.body, "broken");
}

TEST_F(HttpClient, CancelEndsAWaitingRequest)
{
	server.Hang("/hang");
	std::atomic<bool> cancel{false};
	options.cancel = &cancel;
	std::thread canceller([&] {
		std::this_thread::sleep_for(100ms);
		cancel = true;
	});
	auto start = std::chrono::steady_clock::now();
	HTTP_RESULT r = HttpGet(server.Url("/hang"), options);
	canceller.join();
	EXPECT_NE(r.error.find("Cancelled"), std::string::npos) << r.error;
	EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(HttpClientIpv6, GetsOverLoopback)
{
	HTTP_TEST_SERVER server(true);
	if(!server.Listening())
		GTEST_SKIP() << "no IPv6 loopback";
	server.Reply("/v6", HTTP_TEST_SERVER::Response("six"));
	HTTP_RESULT r = HttpGet(server.Url("/v6"));
	ASSERT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, "six");
}

// An encryption that passes bytes through unchanged: it stands for the TLS engine so
// that the https paths of the client and the socket's hook can be checked. Like a real
// engine it reads whole blocks from the wire and hands out less, keeping the rest
// pending; a scripted fault makes Start or the handshake fail.
enum FAULT { kNoFault, kStartFails, kHandshakeFails, kHandshakeWaits };

class PASS_THROUGH final : public TCP_ENCRYPTION {
public:
	PASS_THROUGH(std::vector<std::string>* names, FAULT fault) : names_(names), fault_(fault) {}
	bool Start(TCP_SOCKET& socket, const std::string& serverName) override
	{
		socket_ = &socket;
		names_->push_back(serverName);
		return fault_ != kStartFails;
	}
	int Handshake() override
	{
		if(fault_ == kHandshakeFails) {
			socket_->SetError("alert 40 handshake_failure");
			return kIoError;
		}
		if(fault_ == kHandshakeWaits)
			return kWaitRead; // the server never sends its flight
		return steps_++ < 1 ? kWaitWrite : 0;
	}
	std::ptrdiff_t Send(std::span<const std::uint8_t> data) override { return socket_->RawSend(data); }
	std::ptrdiff_t Recv(std::span<std::uint8_t> buffer) override
	{
		if(pending_.empty()) {
			std::uint8_t block[4096];
			std::ptrdiff_t n = socket_->RawRecv(block);
			if(n <= 0)
				return n;
			pending_.assign(block, block + n);
		}
		size_t give = std::min({buffer.size(), pending_.size(), size_t(7)});
		std::copy_n(pending_.begin(), give, buffer.begin());
		pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(give));
		return static_cast<std::ptrdiff_t>(give);
	}
	bool Pending() const override { return !pending_.empty(); }
	void Close() override {}

private:
	std::vector<std::string>* names_;
	FAULT fault_;
	TCP_SOCKET* socket_ = nullptr;
	int steps_ = 0;
	std::vector<std::uint8_t> pending_;
};

TEST_F(HttpClient, HttpsGoesThroughTheEncryptionHook)
{
	// The reply stays open after its last byte: the body must come from the bytes the
	// encryption holds, without waiting on a socket that has nothing more to read.
	server.Reply("/secure", HTTP_TEST_SERVER::Response("secret, and longer than one record slice"), true);
	server.Reply("/downgrade", HTTP_TEST_SERVER::Response("", 302, "Location: " + server.Url("/secure") + "\r\n"));
	std::string https = "https://127.0.0.1:" + std::to_string(server.Port());
	std::vector<std::string> names;
	FAULT fault = kNoFault;
	SetTcpEncryptionFactory([&] { return std::make_unique<PASS_THROUGH>(&names, fault); });

	auto start = std::chrono::steady_clock::now();
	HTTP_RESULT r = HttpGet(https + "/secure", options);
	EXPECT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, "secret, and longer than one record slice");
	EXPECT_EQ(names, std::vector<std::string>{"127.0.0.1"});
	EXPECT_LT(std::chrono::steady_clock::now() - start, options.idleTimeout);

	// A redirect from https to http is refused before anything is sent in clear.
	size_t before = server.Requests().size();
	r = HttpGet(https + "/downgrade", options);
	EXPECT_NE(r.error.find("Refused a redirect from https"), std::string::npos) << r.error;
	EXPECT_EQ(server.Requests().size(), before + 1);

	// Failures of the hook end the request before it is sent.
	options.totalTimeout = 500ms;
	const std::pair<FAULT, const char*> faults[] = {
	    {kStartFails, "Cannot start a secure connection to 127.0.0.1"},
	    {kHandshakeFails, "Secure connection to 127.0.0.1 failed: alert 40 handshake_failure"},
	    {kHandshakeWaits, "Secure connection to 127.0.0.1 failed: Timed out"},
	};
	for(const auto& [f, error] : faults) {
		SCOPED_TRACE(error);
		fault = f;
		before = server.Requests().size();
		r = HttpGet(https + "/secure", options);
		EXPECT_EQ(r.error, error);
		EXPECT_EQ(server.Requests().size(), before);
	}

	// Without an installed engine https is not available; it never falls back to http.
	SetTcpEncryptionFactory(nullptr);
	r = HttpGet(https + "/secure", options);
	EXPECT_EQ(r.error, "Secure connections (https) are not available");
}

} // namespace
