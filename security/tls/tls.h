#pragma once

// TLS: the protocol engine of one secured connection, client or server, over a stream (TLS
// 1.0-1.3) or datagrams (DTLS 1.0/1.2). It knows no sockets: a binding derives from it and
// implements the transport operations (RawRecv, RawSend, ...). The handshake is a pump the
// binding calls whenever the transport is readable (Handshake); each received handshake
// message goes to one handler that parses it, adds it to the transcript, acts, and names the
// messages it accepts next. Everything a handler wants to send is queued and written by the
// pump once the handler returns, so a test can drive the engine through a scripted
// transport without sockets.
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

#include "security/tls/dtls_reassembly.h"
#include "security/tls/tls_key_schedule.h"
#include "security/tls/tls_record_layer.h"

class CLOCK;
class TLS_SESSION_CACHE;
struct TLS_SESSION;
struct TLS_CLIENT_HELLO;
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
	int Recv(void* buffer, int length);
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

	// ---- DTLS retransmission (dtls_flight.cpp, RFC 6347 section 4.2.4) ----
	// The whole last flight is kept as plaintext, each record with its epoch, and resent on
	// a timer (1 s doubling to 60 s; after the 60 s wait the handshake fails) or when the
	// peer repeats the last message of its previous flight. A resend protects every record
	// again under a fresh sequence number of its epoch.
	// DtlsTimer: resends when the timer is due; false once the handshake has failed.
	bool DtlsTimer();

protected:
	static constexpr std::uint32_t Bit(int type) { return std::uint32_t(1) << type; }

	// ---- records in and out (tls_record.cpp) ----
	enum class FETCH { GOT, WAIT, DROP, FAIL };
	// FetchRecord: one whole record into rx_ (a stream keeps partial bytes for the next call).
	FETCH FetchRecord();
	void DiscardDatagram();
	// OpenRecord: the record in rx_, opened in place.
	[[nodiscard]] TLS_OPENED OpenRecord();
	[[nodiscard]] bool QueueRecord(int contentType, std::string_view body);
	[[nodiscard]] bool Flush();
	[[nodiscard]] bool SendRaw(const std::uint8_t* data, std::size_t length);
	int ProcessRecord(void* buffer, int length);

	// ---- DTLS flights (dtls_flight.cpp) ----
	void KeepFlightRecord(int contentType, std::string_view body);
	void FlightFlushed();
	[[nodiscard]] bool ResendFlight();
	// SendDatagrams: DTLS records, as many to a datagram as fit a common path MTU.
	[[nodiscard]] bool SendDatagrams(const std::vector<std::string>& records);
	[[nodiscard]] bool AnswerRepeatedFlight();
	[[nodiscard]] bool PreviousEpochRecord();
	void ResetFlight();

	// ---- pump and dispatcher (tls_engine.cpp) ----
	int ReadRecord(bool server);
	int HandleRecord();
	int ProcessHandshake(const std::uint8_t* data, std::size_t length);
	int ProcessDtlsHandshake(std::span<const std::uint8_t> rest);
	int ProcessTlsHandshake(std::span<const std::uint8_t> data);
	int HandleMessage(std::uint8_t type, const std::uint8_t* msg, std::size_t length);
	void Expect(std::initializer_list<int> types);
	[[nodiscard]] std::string MessageHeader(int type, std::size_t length, std::uint32_t seq) const;
	// HandshakeMessage: header + body, added to the transcript (DTLS: next message_seq).
	[[nodiscard]] std::string HandshakeMessage(int type, std::string_view body);
	void QueueHandshake(int type, std::string_view body);
	void Fail(int alert);
	// Connected: the handshake is over (mode 3); its secrets are wiped.
	void Connected();

	// ---- client (tls_client.cpp) ----
	[[nodiscard]] std::vector<std::uint32_t> OfferedSuites() const;
	[[nodiscard]] bool SendClientHello(bool keepRandom);
	[[nodiscard]] std::string BuildClientHello();
	int OnServerHello(const std::uint8_t* msg, std::size_t length);
	int AcceptServerHello13(std::string_view sid, std::string_view share, bool pskSelected);
	int AcceptServerHello12(std::string_view sid, bool ticketExt);
	int OnHelloVerifyRequest(const std::uint8_t* msg, std::size_t length);
	int OnEncryptedExtensions(const std::uint8_t* msg, std::size_t length);
	int OnCertificate(const std::uint8_t* msg, std::size_t length);
	int OnCertificateRequest(const std::uint8_t* msg, std::size_t length);
	int OnServerKeyExchange(const std::uint8_t* msg, std::size_t length);
	int OnServerHelloDone(const std::uint8_t* msg, std::size_t length);
	int OnCertificateVerify(const std::uint8_t* msg, std::size_t length);
	int OnNewSessionTicket(const std::uint8_t* msg, std::size_t length);
	int OnFinished(const std::uint8_t* msg, std::size_t length);
	int OnChangeCipherSpec();
	// ---- client certificate (tls_client_auth.cpp) ----
	// QueueClientCertificate: the answer to a CertificateRequest; afterwards clientSigns_
	// says whether a CertificateVerify must follow (QueueClientVerify).
	void QueueClientCertificate();
	[[nodiscard]] bool QueueClientVerify();
	// SignCertificateVerify: the CertificateVerify body over the transcript so far, signed
	// with `keyText` (PKCS #1 DER or PEM) under `scheme` (ignored before TLS 1.2); empty
	// when the key cannot sign.
	[[nodiscard]] std::string SignCertificateVerify(std::string_view keyText, std::uint32_t scheme) const;
	[[nodiscard]] bool SendClientFlight();
	[[nodiscard]] bool QueueFinished();
	[[nodiscard]] bool QueueChangeCipherSpec();
	void StoreSession12();

	// ---- server (tls_server.cpp) ----
	int OnClientHello(const std::uint8_t* msg, std::size_t length);
	// The steps of OnClientHello after parsing; each fails the engine when it answers false.
	[[nodiscard]] bool AcceptClientVersion(const TLS_CLIENT_HELLO& hello);
	[[nodiscard]] bool ChooseServerSuite(const TLS_CLIENT_HELLO& hello);
	[[nodiscard]] bool AcceptTls13KeyShare(const TLS_CLIENT_HELLO& hello, const std::uint8_t* msg, std::size_t length);
	void ResumeTls12Session(std::string_view sessionId);
	int OnClientKeyExchange(const std::uint8_t* msg, std::size_t length);
	int OnClientFinished13();
	[[nodiscard]] bool SendServerFlight();
	[[nodiscard]] std::string BuildServerHello();
	[[nodiscard]] std::string BuildCertificate(bool allowGenerate, std::string_view context);
	// CertificateBody: a Certificate message body listing `own` (none when empty) and the
	// binding's chain.
	[[nodiscard]] std::string CertificateBody(const std::string& own, std::string_view context);
	[[nodiscard]] std::string BuildCertificateVerify();
	[[nodiscard]] bool SendNewSessionTicket();
	[[nodiscard]] std::string AcceptPskIdentity(std::string_view ext, const std::uint8_t* hello,
	                                            std::size_t helloLength);
	[[nodiscard]] std::string DecryptPremaster(std::string_view encrypted);
	const std::string& OwnCertificate(bool allowGenerate);
	const std::string& OwnPrivateKey();

	// ---- alerts (tls_alert.cpp) ----
	void OnAlert(const std::uint8_t* body, std::size_t length);

	// ---- session cache glue ----
	[[nodiscard]] std::string CacheKey();
	[[nodiscard]] std::int64_t NowSeconds() const;

	// ---- state ----
	int state_ = TLS_STATE_START;
	bool server_ = false;
	bool dtls_ = false;
	bool closed_ = false;         // close_notify or a fatal alert sent: nothing more goes out
	bool abbreviated_ = false;    // a resumed TLS 1.2 handshake
	bool resumed_ = false;        // a cached session was accepted (any version)
	bool offeredSession_ = false; // the client offered a cached session
	bool certRequested_ = false;  // the server asked the client for a certificate
	bool clientSigns_ = false;    // the client sent a certificate and owes a CertificateVerify
	bool ccsExpected_ = false;    // a ChangeCipherSpec record may come now (TLS 1.2)
	bool sigAlgsSeen_ = false;
	bool etmOffered_ = false;
	std::uint32_t expect_ = 0; // bit per handshake type accepted next
	std::uint32_t suite_ = 0;
	std::uint32_t signatureScheme_ = 0; // server: for its CertificateVerify; client: for its own
	std::uint32_t maxVersion_ = 0;
	std::uint32_t version_ = 0; // negotiated; 0 until known
	std::uint32_t sendMsgSeq_ = 0;
	std::uint32_t recvMsgSeq_ = 0;
	bool secureRenegotiation_ = false; // RFC 5746 signalled by the client
	bool ticketExpected_ = false;      // TLS 1.2: a NewSessionTicket comes before the ChangeCipherSpec
	std::uint32_t clientVersion_ = 0;  // the ClientHello's legacy version (RSA premaster check)
	std::uint32_t ticketLifetime_ = 0;
	std::uint32_t selectedPsk_ = 0;

	std::string resumptionSecret_;
	std::string peerKeyShare_;
	std::string psk_;
	std::string pskIdentity_;
	std::string sessionId_;
	std::string offeredSessionId_;
	std::string cookie_;
	std::string ticket_;
	std::string peerCert_;
	std::vector<std::string> peerChain_;
	DTLS_REASSEMBLY reassembly_;   // of one DTLS handshake message
	std::string hsBuf_;            // TLS: handshake bytes of a message spanning records
	std::vector<std::string> out_; // queued records of the current flight
	struct FLIGHT_RECORD {
		int type;
		std::uint32_t epoch;
		std::string plain;
	};
	std::vector<FLIGHT_RECORD> flight_; // DTLS: our last flight, for resending
	bool flightClosed_ = false;         // the peer sent a new message: the next record starts a new flight
	bool flightFresh_ = false;          // records were kept since the last flush
	std::int64_t rtxDueMs_ = 0;         // when the flight is resent; 0: the timer is off
	std::int64_t rtxTimeoutMs_ = 1000;
	std::int64_t flightKeptUntilMs_ = 0; // after the handshake: when the kept flight is dropped
	std::int64_t lastAnswerMs_ = -1;     // when a repeated peer flight was last answered
	std::string hostName_;
	std::string requestContext_;
	std::string newTicket_;                // TLS 1.2 ticket received, kept once Finished verifies
	std::unique_ptr<TLS_SESSION> offered_; // the cached session the client offered

	TLS_RECORD_LAYER rec_;
	TLS_KEY_SCHEDULE ks_; // wiped once the connection is up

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

	friend class TLS_TEST_ACCESS;
};
