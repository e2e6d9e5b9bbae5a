#include "net/tcp_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/format.h"

namespace {

std::mutex factoryLock;
TCP_ENCRYPTION_FACTORY encryptionFactory;

// Waits happen in slices this long so that a cancel flag is seen promptly.
constexpr int kWaitSliceMs = 50;

std::string ErrnoText(int code)
{
	return std::strerror(code);
}

// "host:port", with an IPv6 literal in brackets.
std::string HostPort(const std::string& host, int port)
{
	if(host.find(':') != std::string::npos)
		return Format("[%s]:%d", host, port);
	return Format("%s:%d", host, port);
}

} // namespace

void SetTcpEncryptionFactory(TCP_ENCRYPTION_FACTORY factory)
{
	std::lock_guard lock(factoryLock);
	encryptionFactory = std::move(factory);
}

TCP_SOCKET::~TCP_SOCKET()
{
	Close();
}

bool TCP_SOCKET::Connect(const std::string& host, int port, TCP_DEADLINE deadline)
{
	Close();
	error_.clear();
	if(host.empty() || port <= 0 || port > 65535) {
		error_ = Format("Invalid address %s", HostPort(host, port));
		return false;
	}
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_NUMERICSERV;
	addrinfo* list = nullptr;
	std::string service = std::to_string(port);
	int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
	if(rc != 0) {
		error_ = Format("Cannot resolve host %s: %s", host, gai_strerror(rc));
		return false;
	}
	std::string lastError = "no address";
	for(addrinfo* ai = list; ai; ai = ai->ai_next) {
		fd_ = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
		if(fd_ < 0) {
			lastError = ErrnoText(errno);
			continue;
		}
		if(connect(fd_, ai->ai_addr, ai->ai_addrlen) == 0)
			break;
		if(errno == EINPROGRESS && RawWait(kWaitWrite, deadline)) {
			int soError = 0;
			socklen_t len = sizeof soError;
			if(getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
				break;
			lastError = ErrnoText(soError);
		}
		else
			lastError = error_.empty() ? ErrnoText(errno) : error_;
		::close(fd_);
		fd_ = -1;
		if(!error_.empty()) // timed out or cancelled: no time is left for other addresses
			break;
	}
	freeaddrinfo(list);
	if(fd_ < 0) {
		error_ = Format("Cannot connect to %s: %s", HostPort(host, port), lastError);
		return false;
	}
	int one = 1;
	setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
	return true;
}

bool TCP_SOCKET::StartEncryption(const std::string& serverName, TCP_DEADLINE deadline)
{
	if(!IsOpen()) {
		error_ = "Cannot secure a connection that is not open";
		return false;
	}
	{
		std::lock_guard lock(factoryLock);
		if(encryptionFactory)
			encryption_ = encryptionFactory();
	}
	if(!encryption_) {
		error_ = "Secure connections (https) are not available";
		return false;
	}
	error_.clear();
	if(!encryption_->Start(*this, serverName)) {
		if(error_.empty())
			error_ = Format("Cannot start a secure connection to %s", serverName);
		encryption_.reset();
		return false;
	}
	for(;;) {
		int step = encryption_->Handshake();
		if(step == 0)
			return true;
		if(step < 0 || !RawWait(step, deadline)) {
			std::string why = error_.empty() ? "handshake failed" : error_;
			error_ = Format("Secure connection to %s failed: %s", serverName, why);
			encryption_.reset();
			return false;
		}
	}
}

bool TCP_SOCKET::SendAll(std::span<const std::uint8_t> data, TCP_DEADLINE deadline)
{
	while(!data.empty()) {
		std::ptrdiff_t n = encryption_ ? encryption_->Send(data) : RawSend(data);
		if(n > 0) {
			data = data.subspan(static_cast<size_t>(n));
			continue;
		}
		if(n == kIoWouldBlock && RawWait(kWaitWrite, deadline))
			continue;
		if(error_.empty())
			error_ = "Connection closed while sending";
		return false;
	}
	return true;
}

std::ptrdiff_t TCP_SOCKET::Recv(std::span<std::uint8_t> buffer, TCP_DEADLINE deadline)
{
	for(;;) {
		if(encryption_ && !encryption_->Pending() && !RawWait(kWaitRead, deadline))
			return kIoError;
		std::ptrdiff_t n = encryption_ ? encryption_->Recv(buffer) : RawRecv(buffer);
		if(n != kIoWouldBlock) {
			if(n == kIoError && error_.empty())
				error_ = "Receive failed";
			return n;
		}
		if(!encryption_ && !RawWait(kWaitRead, deadline))
			return kIoError;
	}
}

void TCP_SOCKET::Close()
{
	if(encryption_) {
		encryption_->Close();
		encryption_.reset();
	}
	if(fd_ >= 0) {
		::close(fd_);
		fd_ = -1;
	}
}

std::ptrdiff_t TCP_SOCKET::RawSend(std::span<const std::uint8_t> data)
{
	if(fd_ < 0)
		return kIoError;
	ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
	if(n >= 0)
		return n == 0 ? kIoWouldBlock : n;
	if(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
		return kIoWouldBlock;
	error_ = Format("Send failed: %s", ErrnoText(errno));
	return kIoError;
}

std::ptrdiff_t TCP_SOCKET::RawRecv(std::span<std::uint8_t> buffer)
{
	if(fd_ < 0)
		return kIoError;
	ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
	if(n >= 0)
		return n; // 0: the peer closed its side
	if(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
		return kIoWouldBlock;
	error_ = Format("Receive failed: %s", ErrnoText(errno));
	return kIoError;
}

bool TCP_SOCKET::RawWait(int flags, TCP_DEADLINE deadline)
{
	pollfd pfd{fd_, 0, 0};
	if(flags & kWaitRead)
		pfd.events |= POLLIN;
	if(flags & kWaitWrite)
		pfd.events |= POLLOUT;
	for(;;) {
		if(cancel_ && cancel_->load()) {
			error_ = "Cancelled";
			return false;
		}
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if(left.count() <= 0) {
			error_ = "Timed out";
			return false;
		}
		int slice = static_cast<int>(std::min<std::int64_t>(left.count(), kWaitSliceMs));
		int rc = ::poll(&pfd, 1, slice);
		if(rc > 0)
			return true; // ready, or an error the next transfer reports
		if(rc < 0 && errno != EINTR) {
			error_ = Format("Wait failed: %s", ErrnoText(errno));
			return false;
		}
	}
}
