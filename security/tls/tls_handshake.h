#pragma once

// TLS_HANDSHAKE: the state of one handshake of a TLS engine and the handlers of its
// messages: what both roles share (tls_handshake.cpp), the client (TLS_CLIENT_HANDSHAKE,
// tls_client.cpp, tls_client_auth.cpp) and the server (TLS_SERVER_HANDSHAKE,
// tls_server.cpp). The engine makes one when a handshake starts and drops it
// once the connection is up; its secrets (key schedule, offered session) are wiped then.
// What the connection keeps afterwards (version, suite, session id, resumption secret, the
// peer's certificate) stays in the engine.
//
// Each handler takes one whole handshake message (header included), adds it to the
// transcript, acts, and names the messages it accepts next. CONTINUE: the handshake goes
// on; STOP: it finished (mode 3) or failed.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "security/tls/tls.h"
#include "security/tls/tls_key_schedule.h"

struct TLS_CLIENT_HELLO;
struct TLS_SERVER_HELLO;
struct TLS_SESSION;

class TLS_HANDSHAKE {
public:
	explicit TLS_HANDSHAKE(TLS& tls);
	TLS_HANDSHAKE(const TLS_HANDSHAKE&) = delete;
	TLS_HANDSHAKE& operator=(const TLS_HANDSHAKE&) = delete;
	virtual ~TLS_HANDSHAKE();

	// Dispatch: one whole handshake message (header included) to its handler, after checking
	// that it is one the role, version and state expect now (else unexpected_message). After
	// the handshake only a TLS 1.3 client takes a message (NewSessionTicket).
	static TLS_STEP Dispatch(TLS& tls, std::uint8_t type, std::span<const std::uint8_t> msg);

	// Begin: what the role sends first (the client's ClientHello; a server waits).
	[[nodiscard]] virtual bool Begin() { return true; }
	TLS_STEP OnChangeCipherSpec();
	[[nodiscard]] bool ChangeCipherSpecExpected() const { return ccsExpected_; }
	// OwnCertificate: the binding's certificate, else the automatic one (waiting for it
	// when `allowGenerate`); OwnPrivateKey: the key that goes with it.
	const std::string& OwnCertificate(bool allowGenerate);
	const std::string& OwnPrivateKey();

protected:
	virtual TLS_STEP Handle(std::uint8_t type, std::span<const std::uint8_t> msg) = 0;
	// PeerFinished13: the peer's TLS 1.3 Finished has verified.
	virtual TLS_STEP PeerFinished13() = 0;
	// StoreSession12: the TLS 1.2 session into the cache, once the handshake verified.
	virtual void StoreSession12() = 0;

	// ---- messages ----
	[[nodiscard]] std::string MessageHeader(int type, std::size_t length, std::uint32_t seq) const;
	// HandshakeMessage: header + body, added to the transcript (DTLS: next message_seq).
	[[nodiscard]] std::string HandshakeMessage(int type, std::string_view body);
	void QueueHandshake(int type, std::string_view body);
	void Expect(std::initializer_list<int> types);
	// Connected: the handshake is over (mode 3); the engine drops this state when the
	// handler returns.
	void Connected();
	[[nodiscard]] std::int64_t NowSeconds() const;
	// CacheKey: what names the peer and transport in the session cache.
	[[nodiscard]] static std::string CacheKey(TLS& tls);
	// TicketSession: the cache entry of a TLS 1.3 ticket of this connection.
	[[nodiscard]] static TLS_SESSION TicketSession(const TLS& tls, std::string_view ticket, std::string_view nonce,
	                                               std::uint32_t ageAdd);
	[[nodiscard]] TLS_SESSION Session12() const;

	// ---- both roles ----
	TLS_STEP OnFinished(std::span<const std::uint8_t> msg);
	[[nodiscard]] bool QueueFinished();
	[[nodiscard]] bool QueueChangeCipherSpec();
	// SignCertificateVerify: the CertificateVerify body over the transcript so far, signed
	// with `keyText` (PKCS #1 DER or PEM) under `scheme` (ignored before TLS 1.2); empty
	// when the key cannot sign.
	[[nodiscard]] std::string SignCertificateVerify(std::string_view keyText, std::uint32_t scheme) const;
	// CertificateBody: a Certificate message body listing `own` (none when empty) and the
	// binding's chain.
	[[nodiscard]] std::string CertificateBody(const std::string& own, std::string_view context);

	TLS& tls_;
	TLS_KEY_SCHEDULE ks_;
	bool abbreviated_ = false;          // a resumed TLS 1.2 handshake
	bool ccsExpected_ = false;          // a ChangeCipherSpec record may come now (TLS 1.2)
	std::uint32_t signatureScheme_ = 0; // server: for its CertificateVerify; client: for its own
	std::uint32_t sendMsgSeq_ = 0;
};

class TLS_CLIENT_HANDSHAKE final : public TLS_HANDSHAKE {
public:
	using TLS_HANDSHAKE::TLS_HANDSHAKE;
	~TLS_CLIENT_HANDSHAKE() override;

	[[nodiscard]] bool Begin() override { return SendClientHello(false); }
	// OnTicket13: a TLS 1.3 NewSessionTicket, after the handshake.
	static TLS_STEP OnTicket13(TLS& tls, std::span<const std::uint8_t> msg);

private:
	TLS_STEP Handle(std::uint8_t type, std::span<const std::uint8_t> msg) override;
	TLS_STEP PeerFinished13() override;
	void StoreSession12() override;

	// ---- client (tls_client.cpp) ----
	[[nodiscard]] std::vector<std::uint32_t> OfferedSuites() const;
	[[nodiscard]] bool SendClientHello(bool keepRandom);
	[[nodiscard]] std::string BuildClientHello();
	TLS_STEP OnHelloVerifyRequest(std::span<const std::uint8_t> msg);
	TLS_STEP OnServerHello(std::span<const std::uint8_t> msg);
	[[nodiscard]] int CheckServerHelloVersion(const TLS_SERVER_HELLO& hello, std::uint32_t& version) const;
	TLS_STEP AcceptServerHello13(const TLS_SERVER_HELLO& hello);
	TLS_STEP AcceptServerHello12(const TLS_SERVER_HELLO& hello);
	TLS_STEP OnEncryptedExtensions(std::span<const std::uint8_t> msg);
	TLS_STEP OnCertificate(std::span<const std::uint8_t> msg);
	TLS_STEP OnServerKeyExchange(std::span<const std::uint8_t> msg);
	TLS_STEP OnServerHelloDone(std::span<const std::uint8_t> msg);
	TLS_STEP OnCertificateVerify(std::span<const std::uint8_t> msg);
	TLS_STEP OnNewSessionTicket(std::span<const std::uint8_t> msg);
	[[nodiscard]] bool SendClientFlight();

	// ---- client certificate (tls_client_auth.cpp) ----
	TLS_STEP OnCertificateRequest(std::span<const std::uint8_t> msg);
	// QueueClientCertificate: the answer to a CertificateRequest; afterwards clientSigns_
	// says whether a CertificateVerify must follow (QueueClientVerify).
	void QueueClientCertificate();
	[[nodiscard]] bool QueueClientVerify();

	bool certRequested_ = false;  // the server asked the client for a certificate
	bool clientSigns_ = false;    // the client sent a certificate and owes a CertificateVerify
	bool ticketExpected_ = false; // TLS 1.2: a NewSessionTicket comes before the ChangeCipherSpec
	std::uint32_t ticketLifetime_ = 0;
	std::string hostName_;
	std::string offeredSessionId_;
	std::string cookie_;
	std::string ticket_; // the ticket the client offers
	std::vector<std::string> peerChain_;
	std::string requestContext_;
	std::string newTicket_;                // TLS 1.2 ticket received, kept once Finished verifies
	std::unique_ptr<TLS_SESSION> offered_; // the cached session the client offered
};

class TLS_SERVER_HANDSHAKE final : public TLS_HANDSHAKE {
public:
	using TLS_HANDSHAKE::TLS_HANDSHAKE;

private:
	TLS_STEP Handle(std::uint8_t type, std::span<const std::uint8_t> msg) override;
	TLS_STEP PeerFinished13() override;
	void StoreSession12() override;

	TLS_STEP OnClientHello(std::span<const std::uint8_t> msg);
	// The steps of OnClientHello after parsing; each fails the engine when it answers false.
	[[nodiscard]] bool AcceptClientVersion(const TLS_CLIENT_HELLO& hello);
	[[nodiscard]] bool ChooseServerSuite(const TLS_CLIENT_HELLO& hello);
	[[nodiscard]] bool AcceptTls13KeyShare(const TLS_CLIENT_HELLO& hello, std::span<const std::uint8_t> msg);
	void ResumeTls12Session(std::string_view sessionId);
	TLS_STEP OnClientKeyExchange(std::span<const std::uint8_t> msg);
	[[nodiscard]] bool SendServerFlight();
	[[nodiscard]] std::string BuildServerHello();
	[[nodiscard]] std::string BuildCertificate(bool allowGenerate, std::string_view context);
	[[nodiscard]] std::string BuildCertificateVerify();
	[[nodiscard]] bool SendNewSessionTicket();
	[[nodiscard]] std::string AcceptPskIdentity(std::string_view ext, std::span<const std::uint8_t> hello);
	[[nodiscard]] std::string DecryptPremaster(std::string_view encrypted);

	bool sigAlgsSeen_ = false;
	bool secureRenegotiation_ = false; // RFC 5746 signalled by the client
	std::uint32_t clientVersion_ = 0;  // the ClientHello's legacy version (RSA premaster check)
	std::uint32_t selectedPsk_ = 0;

	friend class TLS_TEST_ACCESS;
};
