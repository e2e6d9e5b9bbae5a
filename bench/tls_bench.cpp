// TLS 1.3 (x25519, AES-128-GCM) handshakes per second and bulk throughput: our engine beside
// OpenSSL's libssl in one binary. Handshakes: each client against the same openssl s_server
// on loopback. Bulk: client and server in one process over a socket pair, ours on both ends
// beside OpenSSL on both ends.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/clock.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls.h"
#include "security/tls/tls_session_cache.h"

namespace {

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// Certificates and one openssl s_server for the whole run.
struct PEER {
	std::string dir = "/tmp/ferrowick_tls_bench";
	int port = 0;
	pid_t pid = -1;
	TLS_TRUST_STORE trust;
	std::string certDer, keyDer;

	PEER()
	{
		std::string d = dir + "/";
		std::system(
		    ("mkdir -p " + dir + " && cd " + dir +
		     " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj /CN=localhost"
		     " -addext subjectAltName=DNS:localhost >/dev/null 2>&1 && openssl x509 -in cert.pem -outform DER -out "
		     "cert.der && openssl rsa -in key.pem -traditional -outform DER -out key.der >/dev/null 2>&1")
		        .c_str());
		trust.AddPem(ReadFile(d + "cert.pem"));
		certDer = ReadFile(d + "cert.der");
		keyDer = ReadFile(d + "key.der");
		int fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof a;
		bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
		getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
		port = ntohs(a.sin_port);
		close(fd);
		pid = fork();
		if(pid == 0) {
			int null = open("/dev/null", O_RDWR);
			dup2(null, 0);
			dup2(null, 1);
			dup2(null, 2);
			std::string p = std::to_string(port);
			execlp("openssl", "openssl", "s_server", "-accept", p.c_str(), "-cert", (d + "cert.pem").c_str(), "-key",
			       (d + "key.pem").c_str(), "-tls1_3", "-quiet", "-no_ticket", nullptr);
			_exit(1);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	~PEER()
	{
		if(pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}
	int Connect() const
	{
		int fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = htons(std::uint16_t(port));
		connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
		int one = 1;
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
		return fd;
	}
};

PEER& Peer()
{
	static PEER p;
	return p;
}

// Our engine over a blocking socket.
class SOCKET_TLS : public TLS {
public:
	SOCKET_TLS(int mode, int fd) : mode_(mode), fd_(fd) {}
	~SOCKET_TLS() override { close(fd_); }
	std::string host;
	std::string cert, key;
	const std::string* GetCertificate() override { return &cert; }
	const std::string* GetPrivateKey() override { return &key; }
	int GetMode() override { return mode_; }
	void SetMode(int mode) override { mode_ = mode; }
	bool RawWait(int flags, std::int64_t end) override
	{
		pollfd p{fd_, short(flags & 1 ? POLLIN : POLLOUT), 0};
		std::int64_t w = end - SystemClock().MonotonicMs();
		return poll(&p, 1, int(w < 0 ? 0 : w)) > 0;
	}
	int RawRecv(void* b, int n) override
	{
		ssize_t r = recv(fd_, b, std::size_t(n), MSG_DONTWAIT);
		if(r == 0)
			eof_ = true;
		return r < 0 ? (errno == EAGAIN ? 0 : -1) : int(r);
	}
	int RawSend(const void* d, int n) override { return int(send(fd_, d, std::size_t(n), MSG_NOSIGNAL)); }
	void RawClose() override { shutdown(fd_, SHUT_RDWR); }
	int GetSocket() override { return fd_; }
	bool IsEof() override { return eof_; }
	void SetEof() override { eof_ = true; }
	void SetError(const char*, int, const std::string&) override { error_ = true; }
	void ClearError() override { error_ = false; }
	bool IsError() override { return error_; }
	bool IsOpen() override { return true; }
	std::string GetHostName() override { return host; }
	void Pause(int) override {}
	bool Run()
	{
		while(Handshake() == 1)
			RawWait(1, SystemClock().MonotonicMs() + 100);
		return GetMode() == TLS_MODE_CONNECTED;
	}

private:
	int mode_;
	int fd_;
	bool eof_ = false, error_ = false;
};

void BM_HandshakeOurs(benchmark::State& state)
{
	PEER& peer = Peer();
	TLS_SESSION_CACHE cache(SystemClock()); // empty each time: no ticket is issued (-no_ticket)
	for(auto _ : state) {
		SOCKET_TLS c(TLS_MODE_CONNECT, peer.Connect());
		c.host = "localhost";
		c.SetTrustStore(&peer.trust);
		c.SetSessionCache(&cache);
		(void)c.Start(false);
		if(!c.Run())
			state.SkipWithError("handshake failed");
	}
	state.counters["handshakes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandshakeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandshakeOpenSsl(benchmark::State& state)
{
	PEER& peer = Peer();
	SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
	SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
	SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256");
	SSL_CTX_set1_groups_list(ctx, "X25519");
	SSL_CTX_load_verify_locations(ctx, (peer.dir + "/cert.pem").c_str(), nullptr);
	SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
	for(auto _ : state) {
		int fd = peer.Connect();
		SSL* ssl = SSL_new(ctx);
		SSL_set_fd(ssl, fd);
		SSL_set_tlsext_host_name(ssl, "localhost");
		SSL_set1_host(ssl, "localhost");
		if(SSL_connect(ssl) != 1)
			state.SkipWithError("handshake failed");
		SSL_free(ssl);
		close(fd);
	}
	SSL_CTX_free(ctx);
	state.counters["handshakes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandshakeOpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t kBulk = 4 << 20;

void BM_BulkOurs(benchmark::State& state)
{
	PEER& peer = Peer();
	int sv[2];
	socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
	TLS_SESSION_CACHE cache(SystemClock());
	SOCKET_TLS client(TLS_MODE_CONNECT, sv[0]);
	client.host = "localhost";
	client.SetTrustStore(&peer.trust);
	client.SetSessionCache(&cache);
	std::thread serverThread([&] {
		SOCKET_TLS server(TLS_MODE_ACCEPT, sv[1]);
		server.cert = peer.certDer;
		server.key = peer.keyDer;
		server.SetSessionCache(&cache);
		(void)server.Start(false);
		server.Run();
		std::string buf(65536, '\0');
		while(true) {
			int n = server.Read(buf.data(), int(buf.size()));
			if(n < 0 || server.GetState() == TLS_STATE_CLOSED)
				break;
		}
	});
	(void)client.Start(false);
	client.Run();
	std::string data(kBulk, 'b');
	for(auto _ : state)
		client.WriteRecord(data.data(), int(data.size()), 23, true);
	state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBulk));
	client.Close();
	serverThread.join();
}
BENCHMARK(BM_BulkOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BulkOpenSsl(benchmark::State& state)
{
	PEER& peer = Peer();
	int sv[2];
	socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
	SSL_CTX* sctx = SSL_CTX_new(TLS_server_method());
	SSL_CTX_use_certificate_file(sctx, (peer.dir + "/cert.pem").c_str(), SSL_FILETYPE_PEM);
	SSL_CTX_use_PrivateKey_file(sctx, (peer.dir + "/key.pem").c_str(), SSL_FILETYPE_PEM);
	SSL_CTX* cctx = SSL_CTX_new(TLS_client_method());
	for(SSL_CTX* c : {sctx, cctx}) {
		SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION);
		SSL_CTX_set_ciphersuites(c, "TLS_AES_128_GCM_SHA256");
	}
	std::thread serverThread([&] {
		SSL* s = SSL_new(sctx);
		SSL_set_fd(s, sv[1]);
		SSL_accept(s);
		std::string buf(65536, '\0');
		while(SSL_read(s, buf.data(), int(buf.size())) > 0) {
		}
		SSL_free(s);
	});
	SSL* c = SSL_new(cctx);
	SSL_set_fd(c, sv[0]);
	SSL_connect(c);
	std::string data(kBulk, 'b');
	for(auto _ : state)
		SSL_write(c, data.data(), int(data.size()));
	state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBulk));
	SSL_shutdown(c);
	shutdown(sv[0], SHUT_RDWR);
	serverThread.join();
	SSL_free(c);
	SSL_CTX_free(sctx);
	SSL_CTX_free(cctx);
	close(sv[0]);
	close(sv[1]);
}
BENCHMARK(BM_BulkOpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
