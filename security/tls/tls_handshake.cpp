// The handshake state of a TLS engine: its making and wiping, the dispatcher of handshake
// messages, and the framing and transcript of the messages it sends.

#include "security/tls/tls_handshake.h"

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_session_cache.h"

TLS_HANDSHAKE::TLS_HANDSHAKE(TLS& tls) : tls_(tls) {}

TLS_HANDSHAKE::~TLS_HANDSHAKE()
{
	// The key schedule wipes itself; the offered session holds a secret of its own.
	if(offered_)
		SecureWipe(offered_->secret.data(), offered_->secret.size());
}

TLS_STEP TLS_HANDSHAKE::Dispatch(TLS& tls, std::uint8_t type, std::span<const std::uint8_t> msg)
{
	if(type >= 32 || !(tls.expect_ & TlsMsgBit(type))) {
		tls.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	TLS_HANDSHAKE* hs = tls.hs_.get();
	if(!hs) {
		if(type == TLS_MSG_NEW_SESSION_TICKET)
			return OnTicket13(tls, msg);
		tls.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	TLS_STEP step = TLS_STEP::STOP;
	switch(type) {
	case TLS_MSG_CLIENT_HELLO: step = hs->OnClientHello(msg); break;
	case TLS_MSG_SERVER_HELLO: step = hs->OnServerHello(msg); break;
	case TLS_MSG_HELLO_VERIFY_REQUEST: step = hs->OnHelloVerifyRequest(msg); break;
	case TLS_MSG_NEW_SESSION_TICKET: step = hs->OnNewSessionTicket(msg); break;
	case TLS_MSG_ENCRYPTED_EXTENSIONS: step = hs->OnEncryptedExtensions(msg); break;
	case TLS_MSG_CERTIFICATE: step = hs->OnCertificate(msg); break;
	case TLS_MSG_SERVER_KEY_EXCHANGE: step = hs->OnServerKeyExchange(msg); break;
	case TLS_MSG_CERTIFICATE_REQUEST: step = hs->OnCertificateRequest(msg); break;
	case TLS_MSG_SERVER_HELLO_DONE: step = hs->OnServerHelloDone(msg); break;
	case TLS_MSG_CERTIFICATE_VERIFY: step = hs->OnCertificateVerify(msg); break;
	case TLS_MSG_CLIENT_KEY_EXCHANGE: step = hs->OnClientKeyExchange(msg); break;
	case TLS_MSG_FINISHED: step = hs->OnFinished(msg); break;
	default: tls.Fail(kAlertUnexpectedMessage); break;
	}
	// The connection is up: nothing of the handshake is needed any more.
	if(tls.GetMode() == TLS_MODE_CONNECTED)
		tls.hs_.reset();
	return step;
}

// A handshake header (RFC 8446 section 4; under DTLS the 12-byte header of RFC 6347
// section 4.2.2, never fragmented when sending).
std::string TLS_HANDSHAKE::MessageHeader(int type, std::size_t length, std::uint32_t seq) const
{
	std::string m;
	m += char(type);
	m += char(length >> 16);
	m += char(length >> 8);
	m += char(length);
	if(tls_.dtls_) {
		m += char(seq >> 8);
		m += char(seq);
		m.append(3, '\0');
		m += char(length >> 16);
		m += char(length >> 8);
		m += char(length);
	}
	return m;
}

std::string TLS_HANDSHAKE::HandshakeMessage(int type, std::string_view body)
{
	std::string m = MessageHeader(type, body.size(), tls_.dtls_ ? sendMsgSeq_++ : 0);
	m += body;
	ks_.UpdateTranscript(tls_.version_, std::span(reinterpret_cast<const std::uint8_t*>(m.data()), m.size()));
	return m;
}

void TLS_HANDSHAKE::QueueHandshake(int type, std::string_view body)
{
	(void)tls_.QueueRecord(TLS_CONTENT_HANDSHAKE, HandshakeMessage(type, body));
}

void TLS_HANDSHAKE::Expect(std::initializer_list<int> types)
{
	tls_.expect_ = 0;
	for(int t : types)
		tls_.expect_ |= TlsMsgBit(t);
}

// The handshake is over (mode 3); the engine drops this state when the handler returns.
void TLS_HANDSHAKE::Connected()
{
	tls_.SetMode(TLS_MODE_CONNECTED);
}

std::int64_t TLS_HANDSHAKE::NowSeconds() const
{
	return tls_.clock_->UnixNow();
}

std::string TLS_HANDSHAKE::CacheKey(TLS& tls)
{
	std::string host = tls.GetHostName();
	std::string key = tls.server_ ? "s|" : "c|";
	key += host.empty() ? "a:" + tls.GetPeerKey() : "h:" + host;
	key += "|";
	key += tls.pskIdentity_;
	return key;
}

// RFC 8446 section 4.6.1: the PSK of a ticket from the resumption secret and its nonce.
TLS_SESSION TLS_HANDSHAKE::TicketSession(const TLS& tls, std::string_view ticket, std::string_view nonce,
                                         std::uint32_t ageAdd)
{
	TLS_SESSION s;
	s.dtls = tls.dtls_;
	s.ticket = std::string(ticket);
	s.ticketNonce = std::string(nonce);
	s.suite = tls.suite_;
	s.recordVersion = tls.rec_.version;
	s.maxVersion = tls.maxVersion_;
	s.version = tls.version_;
	s.secret = HkdfExpandLabel(tls.resumptionSecret_, "resumption", nonce, 32);
	s.ageAdd = ageAdd;
	return s;
}
