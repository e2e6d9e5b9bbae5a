/*
 * Carries the engine's records over a datagram socket to one fixed peer. DTLS reads the socket
 * itself and hands a datagram out piece by piece from its buffer, while DTLS_SESS reads from the
 * memory given to Feed; both send through the same RawSend. Attach has to come before the engine
 * is started, as it sets the mode, handle and address used from then on.
 */
#include "security/tls/dtls_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/sock_addr.h"

DTLS::DTLS()
{
	SetDtls();
}

DTLS::~DTLS() = default;

void DTLS::Attach(int fd, const sockaddr_storage& peer, socklen_t peerLen, int mode)
{
	have_ = pos_ = 0;
	error_ = 0;
	SetDtls();
	SetMode(mode);
	fd_ = fd;
	peer_ = peer;
	peerLen_ = peerLen <= socklen_t(sizeof peer_) ? peerLen : socklen_t(sizeof peer_);
}

void DTLS::AttachClient(int fd, const sockaddr_storage& peer, socklen_t peerLen)
{
	Attach(fd, peer, peerLen, TLS_MODE_CONNECT);
}

void DTLS::AttachServer(int fd, const sockaddr_storage& peer, socklen_t peerLen)
{
	Attach(fd, peer, peerLen, TLS_MODE_ACCEPT);
}

int DTLS::Handshake()
{
	int step = TLS::Handshake();
	// The timer runs only while the handshake goes on; once it has given up, the step answers 0
	// like any other failure.
	if(step == 1 && !Retransmit())
		return 0;
	return step;
}

int DTLS::RawRecv(void* buffer, int length)
{
	if(pos_ >= have_) {
		have_ = pos_ = 0;
		if(fd_ < 0)
			return 0;
		sockaddr_storage from{};
		socklen_t fromLen = sizeof from;
		ssize_t n = recvfrom(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
		if(n < 0) {
			if(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
				return 0;
			error_ = errno;
			return -errno;
		}
		SOCK_ADDR got{from, fromLen}, want{peer_, peerLen_};
		if(n == 0 || !got.SameAs(want))
			return 0; // only the peer's datagrams belong to this session
		have_ = std::size_t(n);
	}
	// Small reads are served from the buffered datagram: after 13 bytes of a 100-byte one, 87 are
	// left for later calls.
	std::size_t take = std::min(have_ - pos_, std::size_t(length > 0 ? length : 0));
	std::memcpy(buffer, buffer_ + pos_, take);
	pos_ += take;
	return int(take);
}

int DTLS::RawSend(const void* data, int length)
{
	ssize_t n = sendto(fd_, data, std::size_t(length), MSG_DONTWAIT | MSG_NOSIGNAL,
	                   reinterpret_cast<const sockaddr*>(&peer_), peerLen_);
	if(n > 0)
		return int(n);
	if(n == 0)
		return 0;
	if(errno == EAGAIN || errno == EWOULDBLOCK) {
		// With error_ cleared, IsError stays false, which tells a full send buffer from a real
		// socket failure.
		error_ = 0;
		return -1;
	}
	error_ = errno;
	return -errno;
}

void DTLS::SetError(const char*, int code, const std::string&)
{
	alert_ = code;
}

std::string DTLS::GetPeerKey()
{
	SOCK_ADDR a{peer_, peerLen_};
	return "[" + a.Text() + "]:" + std::to_string(a.Port());
}

int DTLS_SESS::RawRecv(void* buffer, int length)
{
	std::size_t take = std::min(left_, std::size_t(length > 0 ? length : 0));
	// Returning here also keeps a null data_ away from memcpy after Feed(nullptr, 0).
	if(take == 0)
		return 0;
	std::memcpy(buffer, data_, take);
	data_ += take;
	left_ -= take;
	return int(take);
}
