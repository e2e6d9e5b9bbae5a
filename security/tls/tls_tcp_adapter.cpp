#include "security/tls/tls_tcp_adapter.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "base/clock.h"
#include "base/format.h"
#include "security/pki/certificate.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_alert.h"

TLS_TCP_ADAPTER::TLS_TCP_ADAPTER(const TLS_TRUST_STORE* trust)
{
	if(trust)
		SetTrustStore(trust);
}

bool TLS_TCP_ADAPTER::Start(TCP_SOCKET& socket, const std::string& serverName)
{
	socket_ = &socket;
	host_ = serverName;
	mode_ = TLS_MODE_CONNECT;
	eof_ = false;
	failed_ = false;
	return TLS::Start(false);
}

int TLS_TCP_ADAPTER::Handshake()
{
	int step = TLS::Handshake();
	if(mode_ == TLS_MODE_CONNECTED)
		return 0;
	if(step == 1)
		return kWaitRead;
	if(socket_->Error().empty())
		socket_->SetError("the server ended the handshake");
	return static_cast<int>(kIoError);
}

std::ptrdiff_t TLS_TCP_ADAPTER::Send(std::span<const std::uint8_t> data)
{
	if(data.empty())
		return 0;
	// One record per call, so that the count taken is exact.
	int length = static_cast<int>(std::min<std::size_t>(data.size(), kTlsMaxPlain));
	int n = TLS::Send(data.data(), length);
	if(n > 0)
		return n;
	if(socket_->Error().empty())
		socket_->SetError("the secured connection is closed");
	return kIoError;
}

// The engine's Read waits until a record is whole; the socket does its own waiting under
// its deadline, so this takes one record at a time and answers kIoWouldBlock when the
// socket has no more of it yet (partial records stay in the engine for the next call).
std::ptrdiff_t TLS_TCP_ADAPTER::Recv(std::span<std::uint8_t> buffer)
{
	int length = static_cast<int>(std::min<std::size_t>(buffer.size(), kTlsMaxPlain));
	if(length == 0)
		return kIoWouldBlock;
	if(pendingLen_ > 0)
		return Read(buffer.data(), length);
	for(;;) {
		if(state_ == TLS_STATE_FAILED)
			return kIoError;
		if(state_ == TLS_STATE_CLOSED)
			return kIoClosed;
		FETCH f = FetchRecord();
		if(f == FETCH::WAIT)
			return kIoWouldBlock;
		if(f == FETCH::FAIL) {
			// A TCP end without close_notify may have cut the data short (RFC 5246
			// section 7.2.1): a failure, never an orderly end.
			if(state_ != TLS_STATE_FAILED && !eof_ && !closed_)
				Fail(kAlertDecryptionFailed);
			state_ = TLS_STATE_FAILED;
			if(socket_->Error().empty())
				socket_->SetError("the server closed the connection without close_notify");
			return kIoError;
		}
		if(f == FETCH::DROP)
			continue;
		int n = ProcessRecord(buffer.data(), length);
		if(n > 0)
			return n;
		if(n < 0)
			return kIoError;
	}
}

void TLS_TCP_ADAPTER::Close()
{
	// close_notify (RFC 5246 section 7.2.1) and the end of our sending side; the socket
	// closes its handle itself.
	if(!IsOpen() || closed_ || mode_ != TLS_MODE_CONNECTED)
		return;
	NoDelay();
	SendAlert(kAlertCloseNotify, false);
	Shutdown();
}

bool TLS_TCP_ADAPTER::RawWait(int flags, std::int64_t endTimeMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(endTimeMs - clock_->MonotonicMs());
	return socket_->RawWait(flags, deadline);
}

int TLS_TCP_ADAPTER::RawRecv(void* buffer, int length)
{
	if(length <= 0)
		return 0;
	std::ptrdiff_t n = socket_->RawRecv(std::span(static_cast<std::uint8_t*>(buffer), std::size_t(length)));
	if(n > 0)
		return static_cast<int>(n);
	if(n == kIoClosed)
		SetEof();
	return n == kIoError ? -1 : 0;
}

int TLS_TCP_ADAPTER::RawSend(const void* data, int length)
{
	if(length <= 0)
		return 0;
	std::ptrdiff_t n = socket_->RawSend(std::span(static_cast<const std::uint8_t*>(data), std::size_t(length)));
	if(n > 0)
		return static_cast<int>(n);
	return n == kIoError ? -1 : 0;
}

// The engine closes after the peer's close_notify; the socket owns its handle, so this
// only ends the connection and leaves the handle to the socket.
void TLS_TCP_ADAPTER::RawClose()
{
	if(IsOpen())
		::shutdown(socket_->Fd(), SHUT_RDWR);
}

void TLS_TCP_ADAPTER::SetError(const char* context, int code, const std::string& text)
{
	failed_ = true;
	// The transport's own failure, already in the socket's error, is the cause to report.
	if(!socket_ || !socket_->Error().empty())
		return;
	std::string why = text == TlsAlertText(code) ? Format("%s (TLS alert %d)", text, code) : text;
	const std::string& peer = GetPeerCertificate();
	if(!peer.empty() && (code == kAlertBadCertificate || code == kAlertCertificateExpired || code == kAlertUnknownCa)) {
		CERTIFICATE cert;
		if(cert.LoadDer(peer) && !HostMatches(cert, host_))
			why = Format("the server's certificate is not issued for %s", host_);
		else
			why = Format("the server's certificate is refused: %s", why);
	}
	socket_->SetError(why);
}

void TLS_TCP_ADAPTER::ClearError()
{
	failed_ = false;
	if(socket_)
		socket_->ClearError();
}

void TLS_TCP_ADAPTER::NoDelay()
{
	int one = 1;
	setsockopt(socket_->Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void TLS_TCP_ADAPTER::Shutdown()
{
	::shutdown(socket_->Fd(), SHUT_WR);
}

// The engine pauses when the socket takes no more bytes: waiting until it is writable
// again ends the pause as soon as it can go on.
void TLS_TCP_ADAPTER::Pause(int ms)
{
	if(!IsOpen()) {
		std::this_thread::sleep_for(std::chrono::milliseconds(ms));
		return;
	}
	pollfd pfd{socket_->Fd(), POLLOUT, 0};
	::poll(&pfd, 1, ms);
}

void InstallTlsForTcp(const TLS_TRUST_STORE* trust)
{
	SetTcpEncryptionFactory([trust] { return std::make_unique<TLS_TCP_ADAPTER>(trust); });
}
