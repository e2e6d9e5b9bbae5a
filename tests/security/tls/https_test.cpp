// https end to end: the HTTP client through TCP_SOCKET's encryption hook filled by our TLS
// engine, against OpenSSL's s_server on loopback with certificates of a test authority.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/format.h"
#include "net/http_client.h"
#include "net/tcp_socket.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_tcp_adapter.h"
#include "tests/security/tls/tls_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Some 100 kB, so the body spans several records.
std::string BigBody()
{
	std::string s;
	for(int i = 0; i < 100000; i++)
		s += char('a' + (i * 7) % 26);
	return s;
}

// An s_server in -HTTP mode: every file in its folder holds a whole HTTP response.
class HTTPS_PEER {
public:
	HTTPS_PEER(const std::string& certName, const std::string& keyName, const std::vector<std::string>& extra = {})
	{
		const std::string pki = TestPki().dir + "/";
		std::string command = "cd '" + dir_.Path() +
		                      "' && exec openssl s_server -HTTP -accept 127.0.0.1:{port} -cert " + pki + certName +
		                      ".pem -key " + pki + keyName + ".key";
		for(const std::string& a : extra)
			command += " " + a;
		peer_ = std::make_unique<PEER_PROCESS>(std::vector<std::string>{"sh", "-c", command}, Prints("ACCEPT", false));
	}

	void Serve(const std::string& name, const std::string& response) { WriteWholeFile(dir_.File(name), response); }
	bool Ready() const { return peer_->Ready(); }
	int Port() const { return peer_->Port(); }
	std::string Output() { return peer_->Output(); }

private:
	TEMP_DIR dir_;
	std::unique_ptr<PEER_PROCESS> peer_;
};

HTTP_OPTIONS ShortOptions()
{
	HTTP_OPTIONS o;
	o.connectTimeout = std::chrono::seconds(5);
	o.idleTimeout = std::chrono::seconds(10);
	o.totalTimeout = std::chrono::seconds(20);
	return o;
}

class HttpsTest : public ::testing::Test {
protected:
	void SetUp() override { InstallTlsForTcp(&TestTrust()); }
	void TearDown() override { SetTcpEncryptionFactory({}); }
};

struct HTTPS_CASE {
	const char* name;
	const char* cert; // a certificate of the test folder (and its key)
	const char* key;
	std::vector<std::string> serverArgs;
	const char* host;  // the address's host
	const char* error; // part of the expected error; null: success
};

// The body arrives whole over TLS 1.3 and 1.2; a certificate for another name or from an
// authority not in the store ends the connection before the request with a clear reason.
TEST_F(HttpsTest, CertificateAndNameChecked)
{
	const std::vector<HTTPS_CASE> cases = {
	    {"tls13", "server", "server", {}, "localhost", nullptr},
	    {"tls12", "server", "server", {"-tls1_2"}, "localhost", nullptr},
	    {"ip address in the certificate", "server", "server", {}, "127.0.0.1", nullptr},
	    {"other name", "other", "server", {}, "localhost", "not issued for localhost"},
	    {"other name tls12", "other", "server", {"-tls1_2"}, "localhost", "not issued for localhost"},
	    {"unknown authority", "untrusted", "untrusted", {}, "localhost", "Unknown CA"},
	};
	const std::string body = BigBody();
	for(const HTTPS_CASE& c : cases) {
		SCOPED_TRACE(c.name);
		HTTPS_PEER peer(c.cert, c.key, c.serverArgs);
		ASSERT_TRUE(peer.Ready()) << peer.Output();
		// HTTP/1.0 without a length: the body ends with the secured stream.
		peer.Serve("big.txt", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
		HTTP_RESULT r = HttpGet(Format("https://%s:%d/big.txt", c.host, peer.Port()), ShortOptions());
		if(!c.error) {
			EXPECT_TRUE(r.Ok()) << r.error << "\n" << peer.Output();
			EXPECT_EQ(r.status, 200);
			EXPECT_TRUE(r.body == body) << "received " << r.body.size() << " of " << body.size();
		}
		else {
			EXPECT_FALSE(r.Ok());
			EXPECT_EQ(r.status, 0);
			EXPECT_TRUE(r.body.empty());
			EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
			EXPECT_NE(r.error.find("Secure connection to"), std::string::npos) << r.error;
		}
	}
}

// Without a trust store of its own the adapter checks against the system's roots, which
// do not hold the test authority.
TEST_F(HttpsTest, SystemStoreRefusesTestAuthority)
{
	InstallTlsForTcp();
	HTTPS_PEER peer("server", "server");
	ASSERT_TRUE(peer.Ready()) << peer.Output();
	peer.Serve("a.txt", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi");
	HTTP_RESULT r = HttpGet(Format("https://localhost:%d/a.txt", peer.Port()), ShortOptions());
	EXPECT_FALSE(r.Ok());
	EXPECT_TRUE(r.body.empty());
	EXPECT_NE(r.error.find("Unknown CA"), std::string::npos) << r.error;
}

// The socket's own operations through the adapter: bytes go out whole, and bytes the
// engine already decrypted are read without waiting on a socket that has nothing more.
TEST_F(HttpsTest, SocketReadsHeldPlaintextAndWrites)
{
	const TEST_PKI& pki = TestPki();
	PEER_PROCESS peer({"openssl", "s_server", "-accept", "127.0.0.1:{port}", "-cert", pki.serverCertFile, "-key",
	                   pki.serverKeyFile, "-quiet", "-naccept", "1"},
	                  TcpListening(true));
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(5); };
	TCP_SOCKET socket;
	ASSERT_TRUE(socket.Connect("localhost", peer.Port(), deadline())) << socket.Error();
	ASSERT_TRUE(socket.StartEncryption("localhost", deadline())) << socket.Error() << "\n" << peer.Output();
	EXPECT_TRUE(socket.IsEncrypted());

	std::string up = "ping through the adapter\n";
	ASSERT_TRUE(socket.SendAll(std::span(reinterpret_cast<const std::uint8_t*>(up.data()), up.size()), deadline()));
	EXPECT_TRUE(WaitForOutput(peer, up)) << peer.Output();

	// One write of 20000 bytes: records far larger than the reads below.
	std::string down;
	for(int i = 0; i < 20000; i++)
		down += char('A' + i % 26);
	peer.WriteStdin(down);
	std::string got;
	std::uint8_t buffer[700];
	while(got.size() < down.size()) {
		std::ptrdiff_t n = socket.Recv(buffer, std::chrono::steady_clock::now() + std::chrono::seconds(2));
		ASSERT_GT(n, 0) << socket.Error() << " after " << got.size();
		got.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
	}
	EXPECT_TRUE(got == down);
	socket.Close();
	EXPECT_TRUE(peer.WaitExit(5000)) << peer.Output();
}

// A plain listener that answers one request with `response` (in a thread); counts the
// connections it accepted.
class PLAIN_SERVER {
public:
	explicit PLAIN_SERVER(std::string response) : response_(std::move(response)) { fd_ = ListenLoopback(&port_); }
	~PLAIN_SERVER()
	{
		if(thread_.joinable())
			thread_.join();
		close(fd_);
	}
	void AnswerOnce()
	{
		thread_ = std::thread([this] {
			int c = AcceptOne(fd_, 10000);
			if(c < 0)
				return;
			accepted_++;
			std::string request;
			char buf[1024];
			auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
			while(request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
				ssize_t n = recv(c, buf, sizeof buf, 0);
				if(n > 0)
					request.append(buf, std::size_t(n));
				else if(n == 0)
					break;
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
			(void)send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
			close(c);
		});
	}
	// Accepted: whether anyone connected (after the answering thread, if any, ended).
	bool Accepted()
	{
		if(thread_.joinable())
			thread_.join();
		int c = AcceptOne(fd_, 0);
		if(c >= 0) {
			close(c);
			accepted_++;
		}
		return accepted_ > 0;
	}
	int Port() const { return port_; }

private:
	std::string response_;
	int fd_ = -1;
	int port_ = 0;
	int accepted_ = 0;
	std::thread thread_;
};

// http redirected to https is followed; https redirected to http is refused before any
// connection in clear.
TEST_F(HttpsTest, Redirects)
{
	HTTPS_PEER peer("server", "server");
	ASSERT_TRUE(peer.Ready()) << peer.Output();
	peer.Serve("a.txt", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");

	PLAIN_SERVER toHttps(Format("HTTP/1.1 302 Found\r\nLocation: https://localhost:%d/a.txt\r\nContent-Length: 0\r\n"
	                            "Connection: close\r\n\r\n",
	                            peer.Port()));
	toHttps.AnswerOnce();
	HTTP_RESULT r = HttpGet(Format("http://127.0.0.1:%d/setup", toHttps.Port()), ShortOptions());
	EXPECT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, "hello");
	EXPECT_EQ(r.url, Format("https://localhost:%d/a.txt", peer.Port()));

	PLAIN_SERVER clear("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
	peer.Serve("back.txt", Format("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:%d/x\r\n\r\n", clear.Port()));
	r = HttpGet(Format("https://localhost:%d/back.txt", peer.Port()), ShortOptions());
	EXPECT_FALSE(r.Ok());
	EXPECT_NE(r.error.find("Refused a redirect from https"), std::string::npos) << r.error;
	EXPECT_FALSE(clear.Accepted());
}

} // namespace
