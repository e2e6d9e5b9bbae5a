#pragma once

// TLS: the protocol engine of one secured connection, client or server, over a stream (TLS
// 1.0-1.3) or datagrams (DTLS 1.0/1.2). It knows no sockets: a binding derives from it and
// implements the transport operations (RawRecv, RawSend, ...). The handshake is a pump the
// binding calls whenever the transport is readable (Handshake). Records go through the
// record layer (TLS_RECORD_LAYER), their handshake messages through a message reader
// (TLS_MESSAGES) to the handshake state of the role (TLS_HANDSHAKE), which lives while a
// handshake is under way and is dropped, its secrets wiped, once the connection is up.
// DTLS keeps its last flight for resending (DTLS_FLIGHT). Everything a handler wants to send
// is queued and written by the pump once the handler returns, so a test can drive the
// engine through a scripted transport without sockets.
//
// Suites: 0x1301 (TLS 1.3), 0x009C, 0x003C, 0x002F (RSA key exchange) and 0xC0A8 (PSK,
// RFC 6655); group x25519 only; RSA certificates. Nothing here throws; failures reach the
// binding through SetError and the engine's state.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "security/tls/dtls_flight.h"
#include "security/tls/tls_messages.h"
#include "security/tls/tls_record_layer.h"

class CLOCK;
class TLS_HANDSHAKE;
class TLS_SESSION_CACHE;
class TLS_TRUST_STORE;

// The certificate (DER) and PKCS #1 private key (DER) that servers without their own use:
// made once per process on a worker thread that the first such server starts; empty until
// they are complete.
const std::string& AutoCertificate();
const std::string& AutoPrivateKey();

// TLS_MODE: the transport's mode, read and written through GetMode / SetMode.
enum TLS_MODE : int {
	TLS_MODE_NONE = 0,
	TLS_MODE_CONNECT = 1,   // client role
	TLS_MODE_ACCEPT = 2,    // server role
	TLS_MODE_CONNECTED = 3, // handshake finished
};

// TLS_STATE: the last handshake step taken.
enum TLS_STATE : int {
	TLS_STATE_START = 0,
	TLS_STATE_HELLO = 1, // ClientHello sent (client) or received (server)
	TLS_STATE_SERVER_HELLO = 2,
	TLS_STATE_HELLO_VERIFY = 3,
	TLS_STATE_KEY_EXCHANGE = 4,
	TLS_STATE_CERTIFICATE = 5,
	TLS_STATE_CERT_REQUEST = 6,
	TLS_STATE_HELLO_DONE = 7,
	TLS_STATE_CHANGE_CIPHER = 8,
	TLS_STATE_FINISHED = 9,
	TLS_STATE_TICKET = 10,
	TLS_STATE_ENCRYPTED_EXT = 11,
	TLS_STATE_CERT_STATUS = 12,
	TLS_STATE_CERT_VERIFY = 13,
	TLS_STATE_ALERTED = 15, // an alert was sent or a warning received
	TLS_STATE_FAILED = 16,
	TLS_STATE_CLOSED = 17, // closed by the peer's close_notify
};

// Handshake message types (RFC 8446 section 4, RFC 6347 section 4.3.2).
enum TLS_MSG : std::uint8_t {
	TLS_MSG_CLIENT_HELLO = 1,
	TLS_MSG_SERVER_HELLO = 2,
	TLS_MSG_HELLO_VERIFY_REQUEST = 3,
	TLS_MSG_NEW_SESSION_TICKET = 4,
	TLS_MSG_ENCRYPTED_EXTENSIONS = 8,
	TLS_MSG_CERTIFICATE = 11,
	TLS_MSG_SERVER_KEY_EXCHANGE = 12,
	TLS_MSG_CERTIFICATE_REQUEST = 13,
	TLS_MSG_SERVER_HELLO_DONE = 14,
	TLS_MSG_CERTIFICATE_VERIFY = 15,
	TLS_MSG_CLIENT_KEY_EXCHANGE = 16,
	TLS_MSG_FINISHED = 20,
	TLS_MSG_CERTIFICATE_STATUS = 22,
};

// TlsMsgBit: the bit of a handshake message type in a set of types accepted next.
constexpr std::uint32_t TlsMsgBit(int type)
{
	return std::uint32_t(1) << type;
}

// TLS_STEP: what a step of the handshake answers. CONTINUE: it goes on; STOP: it finished
// (mode 3) or failed.
enum class [[nodiscard]] TLS_STEP{CONTINUE, STOP};

constexpr std::uint32_t kTlsMaxPlain = 16384;
// The largest record payload accepted: plaintext plus the largest expansion of a CBC
// record (front block, MAC, padding) or an AEAD record.
constexpr std::uint32_t kTlsMaxRecord = 16659;
constexpr std::uint32_t kDtlsMaxRecord = 16651;

class TLS {
public:
	TLS();
	TLS(const TLS&) = delete;
	TLS& operator=(const TLS&) = delete;
	virtual ~TLS();

	// ---- transport interface, implemented by every binding ----
	// The own certificate (DER), further chain certificates and RSA private key (PKCS#1
	// DER or PEM). Null or empty: none (a server then uses the automatic certificate).
	virtual const std::string* GetCertificate() { return nullptr; }
	virtual const std::vector<std::string>* GetCertificateChain() { return nullptr; }
	virtual const std::string* GetPrivateKey() { return nullptr; }
	virtual int GetMode() = 0;
	virtual void SetMode(int mode) = 0;
	// RawWait: wait until readable (flags & 1) or writable, at most until endTimeMs.
	virtual bool RawWait(int flags, std::int64_t endTimeMs) = 0;
	// RawRecv: bytes read; 0 nothing now; negative error. Under DTLS the bytes come from the
	// current datagram in order.
	virtual int RawRecv(void* buffer, int length) = 0;
	// RawSend: bytes written; 0 nothing now; -1 error. Under DTLS one call is one datagram.
	virtual int RawSend(const void* data, int length) = 0;
	virtual void RawClose() = 0;
	virtual int RecvData(void* buffer, int length) { return Read(buffer, length); }
	virtual int SendData(const void* data, int length) { return WriteRecord(data, length, 23, true); }
	virtual int GetSocket() { return -1; }
	virtual bool IsEof() = 0;
	virtual void SetEof() = 0;
	// SetError: the engine reports "TSL", the alert code and its text.
	virtual void SetError(const char* context, int code, const std::string& text) = 0;
	virtual void ClearError() = 0;
	virtual bool IsError() = 0;
	virtual bool IsOpen() = 0;
	virtual void NoDelay() {}
	virtual void Shutdown() {}
	// GetHostName: the server name for server_name and certificate matching; empty: none.
	virtual std::string GetHostName() { return {}; }
	// GetPeerKey: what names the peer in the session cache when there is no host name
	// (address and port). The default asks getpeername on GetSocket.
	virtual std::string GetPeerKey();
	// Pause: the engine waits this long when the transport has nothing for it.
	virtual void Pause(int ms);

	// ---- engine ----
	// Start: the role from GetMode (1 client, 2 server); false and no change otherwise.
	[[nodiscard]] bool Start(bool dtls);
	void SetDtls() { dtls_ = true; }
	// Reset: forgets everything of the current handshake (the ticket, PSK and peer
	// certificate stay).
	void Reset();
	// Handshake: one step; 1 call again when readable, 0 stop (success: mode 3).
	int Handshake();
	// Read: application data; bytes read, 0 nothing now (DTLS) or end, -1 failure.
	int Read(void* buffer, int length);
	// WriteRecord: protects and, when `send`, writes records of up to 16384 bytes. Answers
	// the total record bytes produced, or -1 when a record could not be sent.
	int WriteRecord(const void* data, int length, int contentType, bool send);
	int Send(const void* data, int length);
	bool Wait(int flags, std::int64_t endTimeMs);
	void Close();
	// SendAlert: one alert; fatal ones fail the engine and report the error.
	void SendAlert(int code, bool fatal);

	// ---- configuration ----
	void SetPsk(std::string key, std::string identity);
	// SetPskLookup: the server's hook from a client's PSK identity to its key; empty: none.
	void SetPskLookup(std::string (*lookup)(void* context, std::string_view identity), void* context);
	void SetSessionCache(TLS_SESSION_CACHE* cache) { cache_ = cache; }
	void SetClock(const CLOCK* clock) { clock_ = clock; }
	// SetTrustStore: the roots server certificates are checked against (default: the
	// system's store).
	void SetTrustStore(const TLS_TRUST_STORE* store) { trust_ = store; }

	// ---- observation ----
	[[nodiscard]] int GetState() const { return state_; }
	[[nodiscard]] std::uint32_t GetSuite() const { return suite_; }
	[[nodiscard]] std::uint32_t GetVersion() const { return version_; }
	[[nodiscard]] bool IsResumed() const { return resumed_; }
	[[nodiscard]] bool EncryptThenMac() const { return rec_.etm; }
	[[nodiscard]] const std::string& GetPeerCertificate() const { return peerCert_; }

	// ---- DTLS retransmission (DTLS_FLIGHT) ----
	// DtlsTimer: resends the last flight when its timer is due; false once the handshake
	// has failed.
	bool DtlsTimer();

protected:
	// ---- records in and out (tls_record.cpp) ----
	enum class FETCH { GOT, WAIT, DROP, FAIL };
	// FetchRecord: one whole record into rx_ (a stream keeps partial bytes for the next call).
	FETCH FetchRecord();
	[[nodiscard]] bool QueueRecord(int contentType, std::string_view body);
	[[nodiscard]] bool Flush();
	[[nodiscard]] bool SendRaw(std::span<const std::uint8_t> bytes);
	int ProcessRecord(void* buffer, int length);

	// ResendFlight: the last DTLS flight again. `peerRepeated`: the answer to a peer that
	// repeated its flight, given once for repeats that come close together.
	[[nodiscard]] bool ResendFlight(bool peerRepeated);

	// ---- pump (tls_engine.cpp) ----
	// HandleRecord: one record of the handshake phase.
	TLS_STEP HandleRecord();
	// ProcessHandshake: the handshake messages of one record's plaintext. Over TLS a message
	// may span records; under DTLS fragments are placed by offset and a message is handled
	// once it is whole.
	TLS_STEP ProcessHandshake(std::span<const std::uint8_t> plain);
	void Fail(int alert);

	// ---- alerts (tls_alert.cpp) ----
	void OnAlert(std::span<const std::uint8_t> body);

	// ---- state ----
	int state_ = TLS_STATE_START;
	bool server_ = false;
	bool dtls_ = false;
	bool closed_ = false;      // close_notify or a fatal alert sent: nothing more goes out
	bool resumed_ = false;     // a cached session was accepted (any version)
	std::uint32_t expect_ = 0; // bit per handshake type accepted next
	std::uint32_t suite_ = 0;
	std::uint32_t maxVersion_ = 0;
	std::uint32_t version_ = 0; // negotiated; 0 until known

	std::string resumptionSecret_;
	std::string psk_;
	std::string pskIdentity_;
	std::string sessionId_;
	std::string peerCert_;
	TLS_MESSAGES messages_;        // whole handshake messages out of records
	std::vector<std::string> out_; // queued records of the current flight
	DTLS_FLIGHT flight_;           // DTLS: our last flight, for resending

	std::unique_ptr<TLS_HANDSHAKE> hs_; // while a handshake is under way
	TLS_RECORD_LAYER rec_;

	// Receive buffer: 8 bytes of read sequence, then one record (header + body).
	std::vector<std::uint8_t> rx_;
	std::size_t rxHave_ = 0;     // bytes of the current record received so far
	std::size_t rxLen_ = 0;      // body length of the record in rx_
	std::size_t pendingPos_ = 0; // decrypted application data held for later reads
	std::size_t pendingLen_ = 0;

	TLS_SESSION_CACHE* cache_;
	const CLOCK* clock_;
	const TLS_TRUST_STORE* trust_ = nullptr;
	std::string (*pskLookup_)(void*, std::string_view) = nullptr;
	void* pskLookupContext_ = nullptr;

	friend class TLS_HANDSHAKE;
	friend class TLS_CLIENT_HANDSHAKE;
	friend class TLS_SERVER_HANDSHAKE;
	friend class TLS_TEST_ACCESS;
};
