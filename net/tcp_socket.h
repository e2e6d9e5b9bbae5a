#pragma once

// TCP_SOCKET: a non-blocking POSIX TCP client socket with an encryption hook.
//
// The socket itself moves bytes. When a connection must be secured (https), the socket
// asks the process-wide factory installed with SetTcpEncryptionFactory for a
// TCP_ENCRYPTION, starts it with the server's name and from then on reads and writes
// plaintext through it; the encryption reaches the wire through the socket's Raw*
// operations. Until a TLS engine installs its factory, StartEncryption fails with a
// clear reason, so nothing is ever sent in clear where encryption was asked for.
//
// Every blocking operation takes a deadline and a cancel flag, and waits in short slices
// so that a worker thread can be stopped promptly. Failures leave a readable text in
// Error().

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

using TCP_DEADLINE = std::chrono::steady_clock::time_point;

// Results of the non-blocking transfers (both the raw socket's and the encryption's):
// a positive byte count, or one of these.
inline constexpr std::ptrdiff_t kIoClosed = 0;      // orderly end of stream
inline constexpr std::ptrdiff_t kIoWouldBlock = -1; // nothing moved now; wait and retry
inline constexpr std::ptrdiff_t kIoError = -2;      // failure; see Error()

enum TCP_WAIT { kWaitRead = 1, kWaitWrite = 2 };

class TCP_SOCKET;

// The encryption hook: one secured client connection over a connected TCP_SOCKET.
// An implementation owns its protocol state only; it reaches the peer through
// socket.RawSend / RawRecv and reports failures through socket.SetError.
class TCP_ENCRYPTION {
public:
	virtual ~TCP_ENCRYPTION() = default;

	// Start: prepares the client side toward `serverName` (sent as server_name and
	// matched against the peer's certificate). False when it cannot start.
	[[nodiscard]] virtual bool Start(TCP_SOCKET& socket, const std::string& serverName) = 0;

	// Handshake: one step. Answers kWaitRead or kWaitWrite while the handshake goes on
	// (the socket waits for that and calls again), 0 once it has finished and kIoError
	// when it failed.
	virtual int Handshake() = 0;

	// Send: plaintext bytes taken (positive), kIoWouldBlock or kIoError.
	virtual std::ptrdiff_t Send(std::span<const std::uint8_t> data) = 0;

	// Recv: plaintext bytes delivered (positive), kIoClosed at the peer's close,
	// kIoWouldBlock or kIoError.
	virtual std::ptrdiff_t Recv(std::span<std::uint8_t> buffer) = 0;

	// Pending: decrypted bytes are held that Recv can deliver without reading the socket.
	virtual bool Pending() const = 0;

	// Close: ends the secured stream (close_notify) without closing the socket.
	virtual void Close() = 0;
};

using TCP_ENCRYPTION_FACTORY = std::function<std::unique_ptr<TCP_ENCRYPTION>()>;

// Installs the factory every socket uses to secure a connection; an empty function
// removes it. Safe to call from any thread.
void SetTcpEncryptionFactory(TCP_ENCRYPTION_FACTORY factory);

class TCP_SOCKET {
public:
	TCP_SOCKET() = default;
	~TCP_SOCKET();
	TCP_SOCKET(const TCP_SOCKET&) = delete;
	TCP_SOCKET& operator=(const TCP_SOCKET&) = delete;

	// `cancel`, when set, is polled while waiting; a set flag ends the wait as a failure.
	void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

	// Connect: resolves `host` (name, IPv4 or IPv6 literal; A then AAAA order as the
	// resolver gives them) and connects to the first address that answers before the
	// deadline. False with Error() set when none does.
	[[nodiscard]] bool Connect(const std::string& host, int port, TCP_DEADLINE deadline);

	// StartEncryption: secures the connected socket through the installed factory and
	// runs the handshake to its end. False with Error() set on any failure.
	[[nodiscard]] bool StartEncryption(const std::string& serverName, TCP_DEADLINE deadline);
	bool IsEncrypted() const { return encryption_ != nullptr; }

	// SendAll: writes every byte before the deadline (through the encryption when on).
	[[nodiscard]] bool SendAll(std::span<const std::uint8_t> data, TCP_DEADLINE deadline);

	// Recv: waits until something can be read or the deadline passes; bytes read
	// (positive), kIoClosed at the end of the stream, kIoError (Error() set) on failure
	// or time-out.
	std::ptrdiff_t Recv(std::span<std::uint8_t> buffer, TCP_DEADLINE deadline);

	// Close: ends the encryption and closes the socket; safe to call twice.
	void Close();

	bool IsOpen() const { return fd_ >= 0; }
	int Fd() const { return fd_; }
	const std::string& Error() const { return error_; }
	void SetError(const std::string& text) { error_ = text; }
	void ClearError() { error_.clear(); }

	// The transport of the encryption: the plain socket, never waiting.
	std::ptrdiff_t RawSend(std::span<const std::uint8_t> data);
	std::ptrdiff_t RawRecv(std::span<std::uint8_t> buffer);
	// RawWait: true when the socket is ready for `flags` (TCP_WAIT bits) before the
	// deadline; false on time-out, cancel or error (Error() set).
	bool RawWait(int flags, TCP_DEADLINE deadline);

private:
	int fd_ = -1;
	std::unique_ptr<TCP_ENCRYPTION> encryption_;
	const std::atomic<bool>* cancel_ = nullptr;
	std::string error_;
};
