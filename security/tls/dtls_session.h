#pragma once

// DTLS binds the TLS engine to a datagram socket handle and one peer address; DTLS_SESS is
// the kind a socket really uses: one session per peer sharing the socket's handle, reading
// the datagrams that the socket has received and hands over (Feed). The handle is never
// closed here: it belongs to the socket.
//
// Device sessions authenticate with a pre-shared key and carry no server name, so the
// engine offers only TLS_PSK_WITH_AES_128_CCM_8. Retransmission follows RFC 6347 section
// 4.2.4 (the engine keeps the flight; Retransmit drives its timer).

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "security/tls/tls.h"

class DTLS : public TLS {
public:
	DTLS();
	~DTLS() override;

	// The session's socket handle and peer; mode 1 (client) or 2 (server). The caller then
	// calls TLS::Start with DTLS on.
	void AttachClient(int fd, const sockaddr_storage& peer, socklen_t peerLen);
	void AttachServer(int fd, const sockaddr_storage& peer, socklen_t peerLen);
	// One handshake step, then the retransmission timer: 1 while the handshake goes on, 0
	// when it finished (mode 3) or failed.
	int Handshake();
	// Resends the last flight when its timer is due; false once the handshake has failed.
	bool Retransmit() { return DtlsTimer(); }
	// The code of the last failure reported to SetError (an alert, or 0).
	[[nodiscard]] int LastAlert() const { return alert_; }
	[[nodiscard]] int CurrentMode() const { return mode_; }

	// ---- transport ----
	int GetMode() override { return mode_; }
	void SetMode(int mode) override { mode_ = mode; }
	bool RawWait(int, std::int64_t) override { return false; }
	// Own-socket receive: one datagram from the peer at a time (others are dropped).
	int RawRecv(void* buffer, int length) override;
	int RawSend(const void* data, int length) override;
	void RawClose() override { fd_ = -1; }
	int RecvData(void* buffer, int length) override { return Read(buffer, length); }
	int SendData(const void* data, int length) override { return WriteRecord(data, length, 23, true); }
	int GetSocket() override { return fd_; }
	bool IsEof() override { return false; }
	void SetEof() override {}
	void SetError(const char* context, int code, const std::string& text) override;
	void ClearError() override {}
	bool IsError() override { return error_ != 0; }
	bool IsOpen() override { return fd_ != -1; }
	std::string GetHostName() override { return {}; }
	std::string GetPeerKey() override;
	void Pause(int) override {}

protected:
	void Attach(int fd, const sockaddr_storage& peer, socklen_t peerLen, int mode);

	int error_ = 0; // errno of the last failed send or receive
	int fd_ = -1;
	sockaddr_storage peer_{};
	socklen_t peerLen_ = 0;
	int mode_ = TLS_MODE_NONE;
	int alert_ = 0;

private:
	std::uint8_t buffer_[2048];
	std::size_t have_ = 0;
	std::size_t pos_ = 0;
};

class DTLS_SESS final : public DTLS {
public:
	// Hands over one datagram from the peer, which the following steps read. The bytes stay
	// the caller's: Feed(nullptr, 0) once its receive call returns, and they are never read
	// again.
	void Feed(const std::uint8_t* data, std::size_t length)
	{
		data_ = data;
		left_ = data ? length : 0;
	}
	[[nodiscard]] std::size_t Unread() const { return left_; }
	int RawRecv(void* buffer, int length) override;

private:
	const std::uint8_t* data_ = nullptr;
	std::size_t left_ = 0;
};
