/*
 * Carries the TLS engine's raw reads and writes over either a socket or a pair of in-memory
 * queues, chosen in each call by whether fd_ is set. Handshakes are driven on top of that:
 * PumpHandshake steps two engines in turn, while DriveHandshake steps one and waits for its socket
 * peer. The loopback helpers hand out non-blocking connected sockets, which a TEST_TLS then owns.
 * The key and certificate files are made on first use and shared by all later callers in the
 * process.
 */
#include "tests/security/tls/tls_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/clock.h"
#include "tests/support/wait_until.h"

namespace {

std::int64_t NowMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

int RunCommand(const std::string& cmd)
{
	return std::system((cmd + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST_TLS::TEST_TLS(int mode, MEM_LINE* in, MEM_LINE* out, bool datagram)
    : mode_(mode), in_(in), out_(out), datagram_(datagram)
{
	if(datagram)
		SetDtls();
}

TEST_TLS::TEST_TLS(int mode, int fd, bool datagram) : mode_(mode), fd_(fd), datagram_(datagram)
{
	if(datagram)
		SetDtls();
}

// The object owns the socket it was given. RawClose only shuts it down, so the descriptor number
// can't be reused by another socket while the engine still holds it.
TEST_TLS::~TEST_TLS()
{
	if(fd_ >= 0)
		close(fd_);
}

// Bit 0 of `flags` asks for reading; otherwise the wait is for writing. In memory the answer comes
// at once and the deadline is ignored. A closed line counts as readable so that the reader goes on
// to RawRecv and learns of the end.
bool TEST_TLS::RawWait(int flags, std::int64_t endTimeMs)
{
	if(fd_ < 0)
		return !(flags & 1) || !in_->bytes.empty() || !in_->datagrams.empty() || in_->closed ||
		       dgramPos_ < dgram_.size();
	pollfd p{fd_, short((flags & 1) ? POLLIN : POLLOUT), 0};
	// The deadline is absolute, on the SystemClock time base. A single call waits at most a
	// second, so a deadline 5 s away can return false early and callers have to loop. A deadline
	// already past still polls once without blocking.
	std::int64_t wait = endTimeMs - SystemClock().MonotonicMs();
	return poll(&p, 1, int(wait < 0 ? 0 : wait > 1000 ? 1000 : wait)) > 0;
}

// Returns the bytes read, 0 when nothing is there or the stream has ended (`eof` tells which), and
// -1 on a socket error. In datagram mode one datagram is kept in dgram_ and handed out in pieces:
// a read of 13 from 100 bytes leaves 87 for the next call, and two datagrams are never joined in
// one result.
int TEST_TLS::RawRecv(void* buffer, int length)
{
	if(datagram_) {
		if(dgramPos_ >= dgram_.size()) {
			dgram_.clear();
			dgramPos_ = 0;
			if(fd_ >= 0) {
				// A datagram socket drops whatever doesn't fit the buffer, so this one is larger
				// than any UDP payload over IPv4.
				char buf[65536];
				ssize_t n = recv(fd_, buf, sizeof buf, 0);
				if(n < 0)
					return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
				dgram_.assign(buf, std::size_t(n));
			}
			else {
				if(in_->datagrams.empty())
					return 0;
				dgram_ = in_->datagrams.front();
				in_->datagrams.pop_front();
			}
		}
		std::size_t n = std::min(std::size_t(length), dgram_.size() - dgramPos_);
		std::memcpy(buffer, dgram_.data() + dgramPos_, n);
		dgramPos_ += n;
		return int(n);
	}
	if(fd_ >= 0) {
		ssize_t n = recv(fd_, buffer, std::size_t(length), 0);
		if(n == 0) {
			eof = true;
			return 0;
		}
		if(n < 0)
			return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
		return int(n);
	}
	std::size_t n = std::min(std::size_t(length), in_->bytes.size());
	std::copy_n(in_->bytes.begin(), n, static_cast<std::uint8_t*>(buffer));
	in_->bytes.erase(in_->bytes.begin(), in_->bytes.begin() + std::ptrdiff_t(n));
	// The end is reported only after the queue has run dry, so bytes written before the close are
	// still delivered.
	if(n == 0 && in_->closed)
		eof = true;
	return int(n);
}

int TEST_TLS::RawSend(const void* data, int length)
{
	const auto* p = static_cast<const std::uint8_t*>(data);
	// Recorded before any check, so `sent` also holds data that was refused or that the socket
	// took only in part.
	sent.emplace_back(reinterpret_cast<const char*>(p), std::size_t(length));
	if(closed_) {
		sendFailed_ = true;
		return -1;
	}
	if(fd_ >= 0) {
		// MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
		// SIGPIPE would end the test process.
		ssize_t n = send(fd_, p, std::size_t(length), MSG_NOSIGNAL);
		if(n < 0) {
			// A full socket buffer is no failure: 0 tells the engine that nothing was taken.
			if(errno == EAGAIN || errno == EWOULDBLOCK)
				return 0;
			sendFailed_ = true;
			return -1;
		}
		return int(n);
	}
	if(datagram_)
		out_->datagrams.emplace_back(reinterpret_cast<const char*>(p), std::size_t(length));
	else
		out_->bytes.insert(out_->bytes.end(), p, p + length);
	return length;
}

void TEST_TLS::RawClose()
{
	closed_ = true;
	if(out_)
		out_->closed = true;
	if(fd_ >= 0)
		shutdown(fd_, SHUT_RDWR);
}

// Storing an error doesn't make IsError true by itself; that also needs a failed send.
void TEST_TLS::SetError(const char*, int code, const std::string& text)
{
	errorCode = code;
	errorText = text;
}

void TEST_TLS::Pause(int ms)
{
	if(fd_ >= 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(ms > 10 ? 10 : ms));
}

// Returns what has arrived when time runs out, the connection closes or a read fails, so the
// result can be short and callers must compare it. It never asks for more than is still missing,
// which leaves later data for the next call.
std::string TEST_TLS::ReadExactly(std::size_t n, int timeoutMs)
{
	std::string got;
	std::vector<char> buf(65536);
	std::int64_t end = NowMs() + timeoutMs;
	while(got.size() < n && NowMs() < end) {
		// Read blocks until a whole record is in; call it only when something arrived.
		if(!datagram_ && !eof && !Wait(1, SystemClock().MonotonicMs() + 50))
			continue;
		int r = Read(buf.data(), int(std::min<std::size_t>(buf.size(), n - got.size())));
		if(r < 0)
			break;
		if(r == 0) {
			if(GetState() == TLS_STATE_CLOSED || eof)
				break;
			RawWait(1, SystemClock().MonotonicMs() + 20);
			continue;
		}
		got.append(buf.data(), std::size_t(r));
	}
	return got;
}

// An engine that is already connected is not stepped again and counts as 0. From the fourth round
// on, two zeros in one round mean neither side can get further, and the loop ends before `rounds`
// is used up.
bool PumpHandshake(TEST_TLS& client, TEST_TLS& server, int rounds)
{
	for(int i = 0; i < rounds; i++) {
		int a = client.GetMode() == TLS_MODE_CONNECTED ? 0 : client.Handshake();
		int b = server.GetMode() == TLS_MODE_CONNECTED ? 0 : server.Handshake();
		if(client.GetMode() == TLS_MODE_CONNECTED && server.GetMode() == TLS_MODE_CONNECTED)
			return true;
		if(client.GetState() == TLS_STATE_FAILED || server.GetState() == TLS_STATE_FAILED)
			return false;
		if(a == 0 && b == 0 && i > 2)
			break;
	}
	return client.GetMode() == TLS_MODE_CONNECTED && server.GetMode() == TLS_MODE_CONNECTED;
}

bool DriveHandshake(TEST_TLS& engine, int timeoutMs)
{
	std::int64_t end = NowMs() + timeoutMs;
	while(NowMs() < end) {
		// Zero means the handshake is over, well or badly, and the mode tells which. A failure
		// therefore returns at once without using up the timeout.
		if(engine.Handshake() == 0)
			return engine.GetMode() == TLS_MODE_CONNECTED;
		engine.RawWait(1, SystemClock().MonotonicMs() + 50);
	}
	return false;
}

int ConnectLoopback(int port, bool udp, int timeoutMs)
{
	int fd = -1;
	// Each try takes a new socket, because one whose connect failed can't be relied on for
	// another. For UDP the first try normally succeeds with nobody listening, so it doesn't show
	// that the peer is up.
	auto connected = [&] {
		fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = htons(std::uint16_t(port));
		if(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
			return true;
		close(fd);
		fd = -1;
		return false;
	};
	if(!WaitUntil(connected, std::chrono::milliseconds(timeoutMs), {}, std::chrono::milliseconds(20)))
		return -1;
	int one = 1;
	if(!udp)
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
	// Set only after connecting: a non-blocking TCP connect would return EINPROGRESS and be taken
	// for a failure.
	fcntl(fd, F_SETFL, O_NONBLOCK);
	return fd;
}

int ListenLoopback(int* port)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	int one = 1;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof a;
	// The port is still zero here, so the kernel picks a free one and getsockname reads it back.
	// The backlog lets a peer connect before AcceptOne is called.
	if(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
	   getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
		close(fd);
		return -1;
	}
	*port = ntohs(a.sin_port);
	return fd;
}

int AcceptOne(int listenFd, int timeoutMs)
{
	pollfd p{listenFd, POLLIN, 0};
	if(poll(&p, 1, timeoutMs) <= 0)
		return -1;
	int fd = accept(listenFd, nullptr, nullptr);
	if(fd >= 0) {
		int one = 1;
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
		fcntl(fd, F_SETFL, O_NONBLOCK);
	}
	return fd;
}

bool WaitForOutput(PEER_PROCESS& peer, const std::string& text, int timeoutMs)
{
	return WaitUntil([&] { return peer.Output().find(text) != std::string::npos; },
	                 std::chrono::milliseconds(timeoutMs));
}

const TEST_PKI& TestPki()
{
	// Declared before `pki`, whose initializer uses it, and kept until the process exits, since
	// peer processes open the files by path.
	static TEMP_DIR dir;
	static const TEST_PKI pki = [] {
		TEST_PKI p;
		p.dir = dir.Path();
		std::string d = p.dir + "/";
		auto key = [&](const std::string& name) {
			RunCommand("openssl genrsa -traditional -out " + d + name + ".key 2048");
			RunCommand("openssl rsa -in " + d + name + ".key -traditional -outform DER -out " + d + name + ".key.der");
		};
		key("ca");
		RunCommand("openssl req -x509 -new -key " + d + "ca.key -days 3650 -subj /CN=FerrowickTestCA -out " + d +
		           "ca.pem");
		// Signs a certificate with the test CA. The names go through an extension file because
		// `openssl x509 -req` doesn't take them from the request by default.
		auto leaf = [&](const std::string& name, const std::string& keyName, const std::string& cn,
		                const std::string& san, const std::string& dates) {
			RunCommand("openssl req -new -key " + d + keyName + ".key -subj /CN=" + cn + " -out " + d + name + ".csr");
			WriteWholeFile(d + name + ".ext", "subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\n");
			RunCommand("openssl x509 -req -in " + d + name + ".csr -CA " + d + "ca.pem -CAkey " + d +
			           "ca.key -CAcreateserial -extfile " + d + name + ".ext " + dates + " -out " + d + name + ".pem");
			RunCommand("openssl x509 -in " + d + name + ".pem -outform DER -out " + d + name + ".der");
		};
		key("server");
		leaf("server", "server", "localhost", "DNS:localhost,IP:127.0.0.1", "-days 365");
		// Uses the server's key and the same CA, so that only the name is wrong.
		leaf("other", "server", "other.example", "DNS:other.example", "-days 365");
		key("untrusted");
		// Has the right name but is signed by itself, so that only the missing trust can make a
		// client refuse it.
		RunCommand("openssl req -x509 -new -key " + d +
		           "untrusted.key -days 365 -subj /CN=localhost -addext "
		           "subjectAltName=DNS:localhost -out " +
		           d + "untrusted.pem");
		RunCommand("openssl x509 -in " + d + "untrusted.pem -outform DER -out " + d + "untrusted.der");
		RunCommand("openssl x509 -in " + d + "ca.pem -outform DER -out " + d + "ca.der");
		p.caPem = ReadWholeFile(d + "ca.pem");
		p.caDer = ReadWholeFile(d + "ca.der");
		p.serverCertPem = ReadWholeFile(d + "server.pem");
		p.serverCertDer = ReadWholeFile(d + "server.der");
		p.serverKeyPem = ReadWholeFile(d + "server.key");
		p.serverKeyDer = ReadWholeFile(d + "server.key.der");
		p.otherNameCertDer = ReadWholeFile(d + "other.der");
		p.untrustedCertDer = ReadWholeFile(d + "untrusted.der");
		p.untrustedKeyDer = ReadWholeFile(d + "untrusted.key.der");
		p.serverCertFile = d + "server.pem";
		p.serverKeyFile = d + "server.key";
		p.caFile = d + "ca.pem";
		return p;
	}();
	return pki;
}

const TLS_TRUST_STORE& TestTrust()
{
	static const TLS_TRUST_STORE t = [] {
		TLS_TRUST_STORE s;
		s.AddPem(TestPki().caPem);
		return s;
	}();
	return t;
}
