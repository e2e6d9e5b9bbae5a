// The handshake state of a TLS engine: its making and wiping, the dispatcher of handshake
// messages, and the framing and transcript of the messages it sends.

#include "security/tls/tls_handshake.h"

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"

TLS_HANDSHAKE::TLS_HANDSHAKE(TLS& tls) : tls_(tls) {}

// The key schedule wipes itself.
TLS_HANDSHAKE::~TLS_HANDSHAKE() = default;

TLS_CLIENT_HANDSHAKE::~TLS_CLIENT_HANDSHAKE()
{
	// The offered session holds a secret of its own.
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
			return TLS_CLIENT_HANDSHAKE::OnTicket13(tls, msg);
		tls.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	TLS_STEP step = hs->Handle(type, msg);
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

// The cache entry of this TLS 1.2 connection's session.
TLS_SESSION TLS_HANDSHAKE::Session12() const
{
	TLS_SESSION s;
	s.dtls = tls_.dtls_;
	s.sessionId = tls_.sessionId_;
	s.suite = tls_.suite_;
	s.recordVersion = tls_.rec_.version;
	s.maxVersion = tls_.maxVersion_;
	s.version = tls_.version_;
	s.secret = ks_.master;
	return s;
}

// ChangeCipherSpec, after which this side writes under the new keys (DTLS: a new epoch).
bool TLS_HANDSHAKE::QueueChangeCipherSpec()
{
	if(!tls_.QueueRecord(TLS_CONTENT_CHANGE_CIPHER, "\x01"))
		return false;
	tls_.rec_.StartWriteEpoch();
	return true;
}

bool TLS_HANDSHAKE::QueueFinished()
{
	std::string verify = ks_.Finished12(tls_.version_, !tls_.server_);
	QueueHandshake(TLS_MSG_FINISHED, verify);
	return true;
}

TLS_STEP TLS_HANDSHAKE::OnChangeCipherSpec()
{
	tls_.state_ = TLS_STATE_CHANGE_CIPHER;
	ccsExpected_ = false;
	tls_.rec_.StartReadEpoch();
	Expect({TLS_MSG_FINISHED});
	return TLS_STEP::CONTINUE;
}

TLS_STEP TLS_HANDSHAKE::OnFinished(std::span<const std::uint8_t> msg)
{
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	std::string_view got(reinterpret_cast<const char*>(msg.data() + hl), msg.size() - hl);
	tls_.state_ = TLS_STATE_FINISHED;
	if(IsTls13Version(tls_.version_)) {
		bool peerIsServer = !tls_.server_;
		std::string expected =
		    TLS_KEY_SCHEDULE::Finished13(peerIsServer ? ks_.serverTraffic : ks_.clientTraffic, ks_.TranscriptHash());
		if(got.size() != expected.size() || !CtMemEqual(got.data(), expected.data(), expected.size())) {
			tls_.Fail(kAlertDecryptError);
			return TLS_STEP::STOP;
		}
		ks_.UpdateTranscript(tls_.version_, msg);
		return PeerFinished13();
	}
	std::string expected = ks_.Finished12(tls_.version_, tls_.server_);
	if(got.size() != expected.size() || !CtMemEqual(got.data(), expected.data(), expected.size())) {
		tls_.Fail(kAlertDecryptError);
		return TLS_STEP::STOP;
	}
	ks_.UpdateTranscript(tls_.version_, msg);
	// The side that spoke second answers with its ChangeCipherSpec and Finished: the client
	// in a resumed handshake, the server in a full one.
	if(abbreviated_ != tls_.server_) {
		if(!QueueChangeCipherSpec() || !QueueFinished())
			return TLS_STEP::STOP;
	}
	StoreSession12();
	tls_.expect_ = 0;
	Connected();
	return TLS_STEP::STOP;
}
