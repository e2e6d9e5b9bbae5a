// The client role of the TLS engine: the ClientHello, the answers to each server message,
// the TLS 1.2 key exchange (RSA, RFC 5246 section 7.4.7.1; PSK, RFC 4279), the TLS 1.3
// flow with x25519 (RFC 8446), the DTLS cookie exchange (RFC 6347 section 4.2.1),
// resumption, and the storing of tickets.

#include "security/tls/tls_handshake.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/pki/certificate.h"
#include "security/pki/rsa.h"
#include "security/pki/tls_trust.h"
#include "security/pki/x25519.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_server_hello.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

// RFC 8446 section 4.1.3: the ServerHello.random of a HelloRetryRequest.
const std::uint8_t kHelloRetryRandom[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                            0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                            0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

bool IsIpLiteral(const std::string& host)
{
	std::uint8_t buf[16];
	return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

} // namespace

std::vector<std::uint32_t> TLS_CLIENT_HANDSHAKE::OfferedSuites() const
{
	// A device session (pre-shared key, no host name) offers only the PSK suite.
	if(!tls_.psk_.empty() && hostName_.empty())
		return {kTlsPskAes128Ccm8};
	std::vector<std::uint32_t> suites;
	if(!tls_.dtls_)
		suites.push_back(kTlsAes128GcmSha256);
	suites.insert(suites.end(), {kTlsRsaAes128GcmSha256, kTlsRsaAes128CbcSha256, kTlsRsaAes128CbcSha});
	if(!tls_.psk_.empty())
		suites.push_back(kTlsPskAes128Ccm8);
	return suites;
}

bool TLS_CLIENT_HANDSHAKE::SendClientHello(bool keepRandom)
{
	if(!keepRandom) {
		hostName_ = tls_.GetHostName();
		offered_.reset();
		if(tls_.cache_)
			if(auto s = tls_.cache_->FindForPeer(CacheKey(tls_), tls_.dtls_))
				offered_ = std::make_unique<TLS_SESSION>(*s);
		offeredSessionId_.clear();
		ticket_.clear();
		if(offered_ && !IsTls13Version(offered_->version)) {
			// RFC 5077 section 3.4: a ticket goes with a session id of the client's making,
			// which the server echoes when it resumes.
			offeredSessionId_ = offered_->sessionId.empty() ? TlsRandom(32) : offered_->sessionId;
			ticket_ = offered_->ticket;
		}
		std::uint32_t now = std::uint32_t(NowSeconds());
		ks_.clientRandom.clear();
		Put32(ks_.clientRandom, now);
		ks_.clientRandom += TlsRandom(28);
		ks_.keyShare = TlsRandom(32);
	}
	std::string hello = BuildClientHello();
	ks_.UpdateTranscript(tls_.version_, std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()));
	Expect(tls_.dtls_ ? std::initializer_list<int>{TLS_MSG_SERVER_HELLO, TLS_MSG_HELLO_VERIFY_REQUEST}
	                  : std::initializer_list<int>{TLS_MSG_SERVER_HELLO});
	return tls_.QueueRecord(TLS_CONTENT_HANDSHAKE, hello) && tls_.Flush();
}

// The ClientHello message, header included (RFC 8446 section 4.1.2, RFC 5246 section
// 7.4.1.2, RFC 6347 section 4.2.1).
std::string TLS_CLIENT_HANDSHAKE::BuildClientHello()
{
	std::string b;
	Put16(b, tls_.maxVersion_);
	b += ks_.clientRandom;
	PutVector(b, 1, offeredSessionId_);
	if(tls_.dtls_)
		PutVector(b, 1, cookie_);
	std::string suites;
	for(std::uint32_t s : OfferedSuites())
		Put16(suites, s);
	PutVector(b, 2, suites);
	b += std::string("\x01\x00", 2); // compression: null only

	bool offer13 = !tls_.dtls_ && !(tls_.psk_.size() && hostName_.empty());
	std::string ext;
	PutExtension(ext, kExtSupportedGroups, U16Vector(2, {kGroupX25519}));
	PutExtension(ext, kExtSignatureAlgorithms,
	             U16Vector(2, {kSigRsaPkcs1Md5, kSigRsaPkcs1Sha1, kSigRsaPkcs1Sha256, kSigRsaPssRsaeSha256}));
	if(offer13)
		PutExtension(ext, kExtSupportedVersions, U16Vector(1, {kTls13, kTls12, kTls11, kTls10}));
	else if(tls_.dtls_)
		PutExtension(ext, kExtSupportedVersions, U16Vector(1, {kDtls12, kDtls10}));
	if(tls_.maxVersion_ != kTls10 && tls_.maxVersion_ != kDtls10)
		PutExtension(ext, kExtEncryptThenMac, {});
	if(!hostName_.empty() && !IsIpLiteral(hostName_)) {
		std::string sni;
		Put16(sni, std::uint32_t(hostName_.size() + 3));
		Put8(sni, kServerNameHostName);
		PutVector(sni, 2, hostName_);
		PutExtension(ext, kExtServerName, sni);
	}
	PutExtension(ext, kExtSessionTicket, ticket_);
	if(offer13) {
		std::uint8_t pub[32];
		X25519PublicKey(pub, reinterpret_cast<const std::uint8_t*>(ks_.keyShare.data()));
		std::string shares;
		PutVector(shares, 2, X25519ShareEntry(std::string_view(reinterpret_cast<const char*>(pub), 32)));
		PutExtension(ext, kExtKeyShare, shares);
		std::string modes;
		PutVector(modes, 1, std::string(1, char(kPskModeDheKe)));
		PutExtension(ext, kExtPskKeyExchangeModes, modes);
	}
	bool withPsk = offer13 && offered_ && IsTls13Version(offered_->version) && !offered_->ticket.empty();
	std::size_t binderLen = 32;
	if(withPsk) {
		// RFC 8446 section 4.2.11: one identity; its binder is filled in below.
		std::uint32_t age = std::uint32_t((NowSeconds() - offered_->issued) * 1000) + offered_->ageAdd;
		std::string ids;
		PutVector(ids, 2, offered_->ticket);
		Put32(ids, age);
		std::string psk;
		PutVector(psk, 2, ids);
		Put16(psk, std::uint32_t(binderLen + 1));
		Put8(psk, std::uint32_t(binderLen));
		psk.append(binderLen, '\0');
		PutExtension(ext, kExtPreSharedKey, psk);
	}
	PutVector(b, 2, ext);

	std::string msg = MessageHeader(TLS_MSG_CLIENT_HELLO, b.size(), tls_.dtls_ ? sendMsgSeq_++ : 0);
	msg += b;
	if(withPsk) {
		std::size_t cut = msg.size() - binderLen - 3;
		std::string binder = TlsPskBinder(offered_->secret, std::string_view(msg).substr(0, cut));
		msg.replace(msg.size() - binderLen, binderLen, binder);
	}
	return msg;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::OnHelloVerifyRequest(std::span<const std::uint8_t> msg)
{
	TLS_READER r(msg.subspan(12));
	r.U16();
	std::string_view cookie = r.VectorBytes(1);
	if(!r.Ok()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_HELLO_VERIFY;
	cookie_ = std::string(cookie);
	// RFC 6347 section 4.2.1: neither the first ClientHello nor the HelloVerifyRequest
	// enters the transcript.
	ks_.RestartTranscript();
	return SendClientHello(true) ? TLS_STEP::CONTINUE : TLS_STEP::STOP;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::OnServerHello(std::span<const std::uint8_t> msg)
{
	TLS_SERVER_HELLO hello;
	if(int alert = ParseServerHello(msg.subspan(tls_.dtls_ ? 12 : 4), hello)) {
		tls_.Fail(alert);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_SERVER_HELLO;
	std::uint32_t version = 0;
	if(int alert = CheckServerHelloVersion(hello, version)) {
		tls_.Fail(alert);
		return TLS_STEP::STOP;
	}
	std::vector<std::uint32_t> offered = OfferedSuites();
	if(std::find(offered.begin(), offered.end(), hello.suite) == offered.end() ||
	   !SuiteFitsVersion(hello.suite, version) || hello.compression != 0) {
		tls_.Fail(kAlertIllegalParameter);
		return TLS_STEP::STOP;
	}
	tls_.version_ = version;
	tls_.rec_.version = hello.legacyVersion;
	tls_.rec_.cbcFrontIv = version != kTls10;
	tls_.suite_ = hello.suite;
	ks_.serverRandom = std::string(hello.random);
	tls_.rec_.etm =
	    hello.encryptThenMac && !IsGcmSuite(hello.suite) && !IsCcmSuite(hello.suite) && !IsTls13Version(version);
	ks_.UpdateTranscript(tls_.version_, msg);

	if(IsTls13Version(tls_.version_))
		return AcceptServerHello13(hello);
	return AcceptServerHello12(hello);
}

// The version the ServerHello chose, into `version`: 0, or the alert when it is not one
// offered, it asks for a HelloRetryRequest, or it shows a downgrade (RFC 8446 section 4.1.3).
int TLS_CLIENT_HANDSHAKE::CheckServerHelloVersion(const TLS_SERVER_HELLO& hello, std::uint32_t& version) const
{
	// No HelloRetryRequest exchange: the only group offered is x25519.
	if(std::memcmp(hello.random.data(), kHelloRetryRandom, 32) == 0)
		return kAlertHandshakeFailure;
	bool dtls = tls_.dtls_;
	version = hello.legacyVersion;
	if(hello.selectedVersion) {
		if(dtls || hello.selectedVersion != kTls13 || hello.legacyVersion != kTls12)
			return kAlertIllegalParameter;
		version = hello.selectedVersion;
	}
	else if(dtls ? version != kDtls12 && version != kDtls10 : version < kTls10 || version > kTls12)
		return kAlertProtocolVersion;
	bool offered13 = !dtls && !(tls_.psk_.size() && hostName_.empty());
	std::string_view random = hello.random;
	if(offered13 && !IsTls13Version(version) && random.substr(24, 7) == "DOWNGRD" &&
	   (random[31] == 0 || random[31] == 1))
		return kAlertIllegalParameter; // a TLS 1.3 server was made to speak an older version
	return 0;
}

// TLS 1.3: the key share agreed (with the offered ticket's PSK when the server chose it)
// and the handshake keys installed.
TLS_STEP TLS_CLIENT_HANDSHAKE::AcceptServerHello13(const TLS_SERVER_HELLO& hello)
{
	std::string_view sid = hello.sessionId, share = hello.keyShare;
	bool pskSelected = hello.pskSelected;
	// RFC 8446 section 4.1.3: the session id is echoed; a PSK only when one was offered.
	if(sid != offeredSessionId_ || share.size() != 32) {
		tls_.Fail(share.size() != 32 ? kAlertHandshakeFailure : kAlertIllegalParameter);
		return TLS_STEP::STOP;
	}
	bool usePsk = pskSelected && offered_ && IsTls13Version(offered_->version) && !offered_->ticket.empty();
	if(pskSelected && !usePsk) {
		tls_.Fail(kAlertIllegalParameter);
		return TLS_STEP::STOP;
	}
	if(!ks_.AgreeKeyShare(share, usePsk ? &offered_->secret : nullptr)) {
		tls_.Fail(kAlertIllegalParameter);
		return TLS_STEP::STOP;
	}
	tls_.resumed_ = usePsk;
	ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.handshake, "c hs traffic", true, nullptr);
	ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.handshake, "s hs traffic", false, nullptr);
	Expect({TLS_MSG_ENCRYPTED_EXTENSIONS});
	return TLS_STEP::CONTINUE;
}

// TLS 1.2: the offered session resumed when the server echoes it, else a full handshake.
TLS_STEP TLS_CLIENT_HANDSHAKE::AcceptServerHello12(const TLS_SERVER_HELLO& hello)
{
	std::string_view sid = hello.sessionId;
	tls_.sessionId_ = std::string(sid);
	ticketExpected_ = hello.sessionTicket;
	// A session is resumed only when the client offered it and the server echoes it
	// (RFC 5246 section 7.4.1.3); anything else is a full handshake.
	if(!offeredSessionId_.empty() && sid == offeredSessionId_ && offered_ && !IsTls13Version(offered_->version)) {
		if(offered_->suite != tls_.suite_ || offered_->version != tls_.version_) {
			tls_.Fail(kAlertIllegalParameter);
			return TLS_STEP::STOP;
		}
		ks_.master = offered_->secret;
		abbreviated_ = tls_.resumed_ = true;
		ks_.ExpandKeys(tls_.version_, tls_.suite_, tls_.server_, tls_.rec_);
		ccsExpected_ = true;
		tls_.expect_ = ticketExpected_ ? TlsMsgBit(TLS_MSG_NEW_SESSION_TICKET) : 0;
		return TLS_STEP::CONTINUE;
	}
	if(IsPskSuite(tls_.suite_))
		Expect({TLS_MSG_SERVER_KEY_EXCHANGE, TLS_MSG_SERVER_HELLO_DONE});
	else
		Expect({TLS_MSG_CERTIFICATE});
	return TLS_STEP::CONTINUE;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::OnEncryptedExtensions(std::span<const std::uint8_t> msg)
{
	TLS_READER r(msg.subspan(4));
	r.Vector(2);
	if(!r.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_ENCRYPTED_EXT;
	ks_.UpdateTranscript(tls_.version_, msg);
	if(tls_.resumed_)
		Expect({TLS_MSG_FINISHED});
	else
		Expect({TLS_MSG_CERTIFICATE, TLS_MSG_CERTIFICATE_REQUEST});
	return TLS_STEP::CONTINUE;
}

// The peer's certificate list (RFC 8446 section 4.4.2, RFC 5246 section 7.4.2). A client
// checks the server's chain and name at once.
TLS_STEP TLS_CLIENT_HANDSHAKE::OnCertificate(std::span<const std::uint8_t> msg)
{
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	TLS_READER r(msg.subspan(hl));
	bool tls13 = IsTls13Version(tls_.version_);
	if(tls13)
		r.VectorBytes(1);
	TLS_READER list = r.Vector(3);
	std::vector<std::string> certs;
	while(list.Ok() && !list.Empty()) {
		certs.emplace_back(list.VectorBytes(3));
		if(tls13)
			list.VectorBytes(2);
	}
	if(!r.Ok() || !list.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_CERTIFICATE;
	ks_.UpdateTranscript(tls_.version_, msg);
	if(certs.empty()) {
		tls_.Fail(tls13 ? kAlertDecodeError : kAlertBadCertificate);
		return TLS_STEP::STOP;
	}
	tls_.peerCert_ = certs[0];
	peerChain_.assign(certs.begin() + 1, certs.end());
	int alert = TlsVerifyServerChain(tls_.peerCert_, peerChain_, hostName_,
	                                 tls_.trust_ ? *tls_.trust_ : TLS_TRUST_STORE::System(), NowSeconds());
	if(alert) {
		tls_.Fail(alert);
		return TLS_STEP::STOP;
	}
	if(tls13)
		Expect({TLS_MSG_CERTIFICATE_VERIFY});
	else
		Expect({TLS_MSG_CERTIFICATE_REQUEST, TLS_MSG_SERVER_HELLO_DONE});
	return TLS_STEP::CONTINUE;
}

// RFC 8446 section 4.4.3: RSA-PSS with SHA-256 over the server's context string and the
// transcript hash, by the key of the certificate just checked.
TLS_STEP TLS_CLIENT_HANDSHAKE::OnCertificateVerify(std::span<const std::uint8_t> msg)
{
	TLS_READER r(msg.subspan(4));
	std::uint32_t scheme = r.U16();
	std::string_view sig = r.VectorBytes(2);
	if(!r.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_CERT_VERIFY;
	CERTIFICATE cert;
	if(scheme != kSigRsaPssRsaeSha256 || !cert.LoadDer(tls_.peerCert_) || cert.exponent <= 0 ||
	   !RsaPssVerifySha256(cert.modulus, std::uint32_t(cert.exponent), Sha256Of(ks_.CertificateVerifyContent(true)),
	                       sig, 32)) {
		tls_.Fail(kAlertDecryptError);
		return TLS_STEP::STOP;
	}
	ks_.UpdateTranscript(tls_.version_, msg);
	Expect({TLS_MSG_FINISHED});
	return TLS_STEP::CONTINUE;
}

// RFC 4279 section 2: a PSK server may send an identity hint; the client has no use for it.
TLS_STEP TLS_CLIENT_HANDSHAKE::OnServerKeyExchange(std::span<const std::uint8_t> msg)
{
	TLS_READER r(msg.subspan(tls_.dtls_ ? 12 : 4));
	r.VectorBytes(2);
	if(!r.Ok() || !r.Empty() || !IsPskSuite(tls_.suite_)) {
		tls_.Fail(r.Ok() ? kAlertUnexpectedMessage : kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_KEY_EXCHANGE;
	ks_.UpdateTranscript(tls_.version_, msg);
	Expect({TLS_MSG_SERVER_HELLO_DONE});
	return TLS_STEP::CONTINUE;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::OnServerHelloDone(std::span<const std::uint8_t> msg)
{
	if(msg.size() != (tls_.dtls_ ? 12u : 4u)) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_HELLO_DONE;
	ks_.UpdateTranscript(tls_.version_, msg);
	return SendClientFlight() ? TLS_STEP::CONTINUE : TLS_STEP::STOP;
}

// The client's second TLS 1.2 flight: [Certificate], ClientKeyExchange, ChangeCipherSpec,
// Finished.
bool TLS_CLIENT_HANDSHAKE::SendClientFlight()
{
	if(certRequested_)
		QueueClientCertificate();
	std::string premaster, payload;
	if(IsPskSuite(tls_.suite_)) {
		if(tls_.psk_.empty()) {
			tls_.Fail(kAlertHandshakeFailure);
			return false;
		}
		// RFC 4279 section 2: N, N zero bytes, N, the key.
		Put16(premaster, std::uint32_t(tls_.psk_.size()));
		premaster.append(tls_.psk_.size(), '\0');
		PutVector(premaster, 2, tls_.psk_);
		PutVector(payload, 2, tls_.pskIdentity_);
	}
	else {
		CERTIFICATE cert;
		if(tls_.peerCert_.empty() || !cert.LoadDer(tls_.peerCert_) || cert.exponent <= 0) {
			tls_.Fail(kAlertBadCertificate);
			return false;
		}
		// RFC 5246 section 7.4.7.1: the version offered, 46 random bytes, PKCS #1 v1.5.
		Put16(premaster, tls_.maxVersion_);
		premaster += TlsRandom(46);
		std::size_t k = cert.modulus.size();
		while(k > 0 && cert.modulus[cert.modulus.size() - k] == 0)
			k--;
		if(k < 48 + 11) {
			tls_.Fail(kAlertBadCertificate);
			return false;
		}
		std::string em("\x00\x02", 2);
		std::string ps = TlsRandom(k - 3 - 48);
		for(char& c : ps)
			while(c == 0)
				c = TlsRandom(1)[0];
		em += ps;
		em += '\0';
		em += premaster;
		std::string encrypted = RsaPublicOp(cert.modulus, std::uint32_t(cert.exponent), em);
		SecureWipe(em.data(), em.size());
		if(encrypted.empty()) {
			tls_.Fail(kAlertBadCertificate);
			return false;
		}
		PutVector(payload, 2, encrypted);
	}
	ks_.ComputeMasterSecret(tls_.version_, premaster);
	SecureWipe(premaster.data(), premaster.size());
	ks_.ExpandKeys(tls_.version_, tls_.suite_, tls_.server_, tls_.rec_);
	QueueHandshake(TLS_MSG_CLIENT_KEY_EXCHANGE, payload);
	if(clientSigns_ && !QueueClientVerify())
		return false;
	if(!QueueChangeCipherSpec() || !QueueFinished())
		return false;
	ccsExpected_ = true;
	tls_.expect_ = ticketExpected_ ? TlsMsgBit(TLS_MSG_NEW_SESSION_TICKET) : 0;
	return true;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::OnNewSessionTicket(std::span<const std::uint8_t> msg)
{
	if(tls_.server_) {
		tls_.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	if(IsTls13Version(tls_.version_))
		return OnTicket13(tls_, msg);
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	TLS_READER r(msg.subspan(hl));
	std::uint32_t lifetime = r.U32();
	std::string_view ticket = r.VectorBytes(2);
	if(!r.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_TICKET;
	ks_.UpdateTranscript(tls_.version_, msg);
	newTicket_ = std::string(ticket);
	ticketLifetime_ = lifetime;
	tls_.expect_ = 0;
	return TLS_STEP::CONTINUE;
}

// RFC 8446 section 4.6.1: the PSK from the resumption secret and this ticket's nonce. The
// tickets come after the handshake, when only the connection's own state is left.
TLS_STEP TLS_CLIENT_HANDSHAKE::OnTicket13(TLS& tls, std::span<const std::uint8_t> msg)
{
	if(tls.server_) {
		tls.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	TLS_READER r(msg.subspan(tls.dtls_ ? 12 : 4));
	std::uint32_t lifetime = r.U32();
	std::uint32_t ageAdd = r.U32();
	std::string_view nonce = r.VectorBytes(1);
	std::string_view ticket = r.VectorBytes(2);
	r.VectorBytes(2);
	if(!r.Ok() || !r.Empty() || ticket.empty()) {
		tls.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls.state_ = TLS_STATE_TICKET;
	TLS_SESSION s = TicketSession(tls, ticket, nonce, ageAdd);
	s.peerKey = CacheKey(tls);
	if(tls.cache_ && lifetime > 0)
		tls.cache_->Store(std::move(s), std::int64_t(lifetime));
	return TLS_STEP::CONTINUE;
}

// A TLS 1.2 session is kept only after the server's Finished has verified, with the master
// secret and any ticket the server issued.
void TLS_CLIENT_HANDSHAKE::StoreSession12()
{
	if(!tls_.cache_ || (tls_.sessionId_.empty() && newTicket_.empty()))
		return;
	TLS_SESSION s = Session12();
	s.peerKey = CacheKey(tls_);
	s.ticket = newTicket_.empty() && tls_.resumed_ ? ticket_ : newTicket_;
	tls_.cache_->Store(std::move(s), newTicket_.empty() ? 0 : std::int64_t(ticketLifetime_));
}

// The server's TLS 1.3 Finished has verified: the client's own Certificate, CertificateVerify
// and Finished, the application keys, and the resumption secret.
TLS_STEP TLS_CLIENT_HANDSHAKE::PeerFinished13()
{
	std::string serverFinishedHash = ks_.TranscriptHash();
	if(certRequested_)
		QueueClientCertificate();
	if(clientSigns_ && !QueueClientVerify())
		return TLS_STEP::STOP;
	QueueHandshake(TLS_MSG_FINISHED, TLS_KEY_SCHEDULE::Finished13(ks_.clientTraffic, ks_.TranscriptHash()));
	ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.master, "c ap traffic", true, &serverFinishedHash);
	ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.master, "s ap traffic", false, &serverFinishedHash);
	tls_.resumptionSecret_ = HkdfExpandLabel(ks_.master, "res master", ks_.TranscriptHash(), 32);
	if(offered_ && tls_.resumed_ && tls_.cache_)
		tls_.cache_->RemoveByTicket(offered_->ticket); // RFC 8446 section 8.1: use a ticket once
	Expect({TLS_MSG_NEW_SESSION_TICKET});
	Connected();
	return TLS_STEP::STOP;
}

TLS_STEP TLS_CLIENT_HANDSHAKE::Handle(std::uint8_t type, std::span<const std::uint8_t> msg)
{
	switch(type) {
	case TLS_MSG_SERVER_HELLO: return OnServerHello(msg);
	case TLS_MSG_HELLO_VERIFY_REQUEST: return OnHelloVerifyRequest(msg);
	case TLS_MSG_NEW_SESSION_TICKET: return OnNewSessionTicket(msg);
	case TLS_MSG_ENCRYPTED_EXTENSIONS: return OnEncryptedExtensions(msg);
	case TLS_MSG_CERTIFICATE: return OnCertificate(msg);
	case TLS_MSG_SERVER_KEY_EXCHANGE: return OnServerKeyExchange(msg);
	case TLS_MSG_CERTIFICATE_REQUEST: return OnCertificateRequest(msg);
	case TLS_MSG_SERVER_HELLO_DONE: return OnServerHelloDone(msg);
	case TLS_MSG_CERTIFICATE_VERIFY: return OnCertificateVerify(msg);
	case TLS_MSG_FINISHED: return OnFinished(msg);
	default: break;
	}
	tls_.Fail(kAlertUnexpectedMessage);
	return TLS_STEP::STOP;
}
