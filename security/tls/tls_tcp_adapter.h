#pragma once

// TLS_TCP_ADAPTER: TCP_SOCKET's encryption (https, client role) by our own TLS engine.
//
// The adapter is at once the socket's TCP_ENCRYPTION and a TLS engine whose transport is
// that socket: the engine's Raw* operations go to the socket's non-waiting Raw* ones and
// its errors to the socket's error text. The server's chain is checked against the trust
// store (the system's unless one is given) and its name against the host the socket
// connects to, so a certificate for another name or from an unknown authority ends the
// handshake before any request goes out.
//
// The socket drives the waits; every operation here returns at once when the socket has
// nothing for it (kWaitRead / kIoWouldBlock), so the socket's deadlines and cancel flag
// stay in force.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/tcp_socket.h"
#include "security/tls/tls.h"

class TLS_TRUST_STORE;

class TLS_TCP_ADAPTER final : public TCP_ENCRYPTION, public TLS {
public:
	// trust: the roots servers are checked against; null: the system's store.
	explicit TLS_TCP_ADAPTER(const TLS_TRUST_STORE* trust = nullptr);

	// ---- TCP_ENCRYPTION ----
	[[nodiscard]] bool Start(TCP_SOCKET& socket, const std::string& serverName) override;
	int Handshake() override;
	std::ptrdiff_t Send(std::span<const std::uint8_t> data) override;
	std::ptrdiff_t Recv(std::span<std::uint8_t> buffer) override;
	bool Pending() const override { return pendingLen_ > 0; }
	void Close() override;

	// ---- the engine's transport: the socket ----
	const std::string* GetCertificate() override { return &none_; }
	const std::vector<std::string>* GetCertificateChain() override { return &noChain_; }
	const std::string* GetPrivateKey() override { return &none_; }
	int GetMode() override { return mode_; }
	void SetMode(int mode) override { mode_ = mode; }
	bool RawWait(int flags, std::int64_t endTimeMs) override;
	int RawRecv(void* buffer, int length) override;
	int RawSend(const void* data, int length) override;
	void RawClose() override;
	int GetSocket() override { return socket_ ? socket_->Fd() : -1; }
	bool IsEof() override { return eof_; }
	void SetEof() override { eof_ = true; }
	void SetError(const char* context, int code, const std::string& text) override;
	void ClearError() override;
	bool IsError() override { return failed_; }
	bool IsOpen() override { return socket_ && socket_->IsOpen(); }
	void NoDelay() override;
	void Shutdown() override;
	std::string GetHostName() override { return host_; }
	void Pause(int ms) override;

private:
	TCP_SOCKET* socket_ = nullptr; // not owned: the socket owns the adapter
	std::string host_;
	int mode_ = TLS_MODE_NONE;
	bool eof_ = false;
	bool failed_ = false;
	const std::string none_; // a client without its own certificate
	const std::vector<std::string> noChain_;
};

// InstallTlsForTcp: from now on every TCP_SOCKET secures its connections with a
// TLS_TCP_ADAPTER checking servers against `trust` (null: the system's store; otherwise it
// must outlive every connection). The application calls it once at start.
void InstallTlsForTcp(const TLS_TRUST_STORE* trust = nullptr);
