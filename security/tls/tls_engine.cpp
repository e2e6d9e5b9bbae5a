// The TLS engine object: construction, start and reset, the handshake pump, the records of
// the handshake phase and their messages, DTLS retransmission, and the byte-stream
// operations.

#include "security/tls/tls.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/clock.h"
#include "base/format.h"
#include "security/crypto/const_time.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_handshake.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

// The receive buffer leaves room for the 13-byte DTLS record header, the longer of the two kinds.
// The handshake state starts as a client's; Reset replaces it once the role is known.
TLS::TLS()
    : hs_(std::make_unique<TLS_CLIENT_HANDSHAKE>(*this)), rx_(13 + kTlsMaxRecord + 64), cache_(&TheTlsSessionCache()),
      clock_(&SystemClock())
{}

TLS::~TLS()
{
	hs_.reset(); // wipes the handshake's secrets
	rec_.Reset(dtls_, dtls_ ? kDtls10 : kTls10);
	for(std::string* s : {&psk_, &resumptionSecret_})
		WipeString(*s);
	// Records are opened in place, so this buffer can still hold plaintext.
	SecureWipe(rx_.data(), rx_.size());
}

void TLS::SetPsk(std::string key, std::string identity)
{
	WipeString(psk_);
	psk_ = std::move(key);
	pskIdentity_ = std::move(identity);
}

void TLS::SetPskLookup(std::string (*lookup)(void*, std::string_view), void* context)
{
	pskLookup_ = lookup;
	pskLookupContext_ = context;
}

// The role and transport must be settled before Reset, which chooses the handshake class, the
// first expected message and the versions from them. Passing false leaves an engine already set to
// DTLS as it is.
bool TLS::Start(bool dtls)
{
	int mode = GetMode();
	if(mode != TLS_MODE_CONNECT && mode != TLS_MODE_ACCEPT)
		return false;
	server_ = mode == TLS_MODE_ACCEPT;
	if(dtls)
		dtls_ = true;
	Reset();
	return true;
}

void TLS::Reset()
{
	state_ = TLS_STATE_START;
	rec_.Reset(dtls_, dtls_ ? kDtls10 : kTls10);
	maxVersion_ = dtls_ ? kDtls12 : kTls12;
	version_ = 0;
	suite_ = 0;
	sessionId_.clear();
	closed_ = resumed_ = false;
	// Dispatch refuses a message whose bit is not set here. A client accepts none until its own
	// side names what may come.
	expect_ = server_ ? TlsMsgBit(TLS_MSG_CLIENT_HELLO) : 0;
	if(server_)
		hs_ = std::make_unique<TLS_SERVER_HANDSHAKE>(*this);
	else
		hs_ = std::make_unique<TLS_CLIENT_HANDSHAKE>(*this);
	messages_.Reset();
	out_.clear();
	rxHave_ = rxLen_ = 0;
	pendingPos_ = pendingLen_ = 0;
	flight_.Reset();
}

// CacheKey uses this text when there is no host name. It is empty without a connected socket, and
// "[]:0" for an address family other than IPv4 and IPv6.
std::string TLS::GetPeerKey()
{
	sockaddr_storage addr{};
	socklen_t len = sizeof addr;
	int fd = GetSocket();
	if(fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
		return {};
	char text[INET6_ADDRSTRLEN] = {};
	int port = 0;
	if(addr.ss_family == AF_INET) {
		auto* a = reinterpret_cast<sockaddr_in*>(&addr);
		inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
		port = ntohs(a->sin_port);
	}
	else if(addr.ss_family == AF_INET6) {
		auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
		inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
		port = ntohs(a->sin6_port);
	}
	return Format("[%s]:%d", text, port);
}

void TLS::Pause(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TLS::Fail(int alert)
{
	// Queued records that were not flushed are dropped, so the alert does not trail a partly built
	// flight.
	out_.clear();
	SendAlert(alert, true);
}

// ---- the pump ----

// Reads and handles every record the transport has now. Answers 1 while the handshake goes
// on, 0 when it finished (mode 3) or failed.
int TLS::Handshake()
{
	if(state_ == TLS_STATE_FAILED)
		return 0;
	int mode = GetMode();
	if(mode != TLS_MODE_ACCEPT && mode != TLS_MODE_CONNECT)
		return 0;
	if(mode == TLS_MODE_CONNECT && state_ == TLS_STATE_START) {
		if(!hs_->Begin()) {
			state_ = TLS_STATE_FAILED;
			SetError("TSL", kAlertInternalError, "could not send the ClientHello");
			return 0;
		}
		state_ = TLS_STATE_HELLO;
	}
	while(true) {
		if(state_ == TLS_STATE_FAILED || state_ == TLS_STATE_CLOSED)
			return 0;
		// Checked before the next fetch, so that records following the handshake stay in the
		// transport for the data path.
		if(GetMode() == TLS_MODE_CONNECTED)
			return 0;
		FETCH f = FetchRecord();
		if(f == FETCH::WAIT)
			return 1;
		if(f == FETCH::DROP)
			continue;
		if(f == FETCH::FAIL) {
			if(state_ != TLS_STATE_FAILED) {
				state_ = TLS_STATE_FAILED;
				SetError("TSL", kAlertInternalError,
				         IsEof() ? "connection closed during the handshake" : "transport error");
			}
			return 0;
		}
		TLS_STEP r = HandleRecord();
		// Flushed even after STOP, because the handler that completes a handshake may have just
		// queued the last Finished.
		bool sent = Flush();
		if(r == TLS_STEP::STOP || !sent) {
			// STOP also ends a successful handshake, so it becomes a transport error only when the
			// engine neither connected nor already recorded a failure.
			if(state_ != TLS_STATE_FAILED && GetMode() != TLS_MODE_CONNECTED) {
				state_ = TLS_STATE_FAILED;
				SetError("TSL", kAlertInternalError, "transport error");
			}
			return 0;
		}
	}
}

TLS_STEP TLS::HandleRecord()
{
	int type = rx_[0];
	if(dtls_ && rec_.readProtected && type == TLS_CONTENT_CHANGE_CIPHER)
		return TLS_STEP::CONTINUE; // a retransmitted ChangeCipherSpec of the epoch already left
	// This comes before decryption because the compatibility ChangeCipherSpec is sent in the clear
	// even when read keys are installed. hs_ is null once the connection is up.
	if(type == TLS_CONTENT_CHANGE_CIPHER && !(hs_ && hs_->ChangeCipherSpecExpected())) {
		// RFC 8446 section 5: a TLS 1.3 peer may send a ChangeCipherSpec for middlebox
		// compatibility; it is dropped unprotected. Anywhere else it is out of order.
		if(!dtls_ && (version_ == 0 || IsTls13Version(version_)) && rxLen_ == 1 && rx_[rec_.HeaderLength()] == 1 &&
		   GetMode() != TLS_MODE_CONNECTED)
			return TLS_STEP::CONTINUE;
		if(dtls_)
			return TLS_STEP::CONTINUE;
		Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	TLS_OPENED opened = rec_.Open(std::span(rx_.data(), rec_.HeaderLength() + rxLen_));
	// A handshake record of the previous epoch suggests that the peer missed the last flight, so
	// it is sent again. Other records of a foreign epoch are ignored, and only a failed send stops
	// the pump.
	if(opened.status == TLS_OPEN::OTHER_EPOCH)
		return !rec_.PreviousEpochHandshake(rx_.data()) || ResendFlight(true) ? TLS_STEP::CONTINUE : TLS_STEP::STOP;
	if(opened.status == TLS_OPEN::FORGED) {
		// A datagram can be forged or damaged without harm to its neighbours, so DTLS drops it; on
		// a TLS stream the same failure is fatal.
		if(dtls_)
			return TLS_STEP::CONTINUE;
		Fail(kAlertBadRecordMac); // RFC 8446 section 5.2, RFC 5246 section 7.2.2: bad_record_mac
		return TLS_STEP::STOP;
	}
	const std::uint8_t* plain = rx_.data() + opened.at;
	std::size_t n = opened.size;
	// The type comes from Open and not from rx_[0], since TLS 1.3 hides the real content type
	// inside the encrypted record.
	switch(opened.type) {
	case TLS_CONTENT_CHANGE_CIPHER:
		if(n != 1 || plain[0] != 1) {
			Fail(kAlertDecodeError);
			return TLS_STEP::STOP;
		}
		return hs_ ? hs_->OnChangeCipherSpec() : TLS_STEP::CONTINUE;
	case TLS_CONTENT_ALERT:
		OnAlert(std::span(plain, n));
		return state_ == TLS_STATE_FAILED || state_ == TLS_STATE_CLOSED ? TLS_STEP::STOP : TLS_STEP::CONTINUE;
	case TLS_CONTENT_HANDSHAKE: return ProcessHandshake(std::span(plain, n));
	case TLS_CONTENT_NONE: return TLS_STEP::CONTINUE;
	default:
		if(dtls_)
			return TLS_STEP::CONTINUE;
		Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
}

// Records and messages need not line up: one record may carry several messages or just a piece of
// one. Pieces collect in messages_, and the loop handles whatever has become complete.
TLS_STEP TLS::ProcessHandshake(std::span<const std::uint8_t> plain)
{
	messages_.Add(plain, dtls_);
	std::string message;
	while(true) {
		TLS_MESSAGES::NEXT next = messages_.Next(message, server_ && state_ == TLS_STATE_START);
		if(next == TLS_MESSAGES::NEXT::NONE)
			break;
		if(next == TLS_MESSAGES::NEXT::TOO_LONG) {
			Fail(kAlertDecodeError);
			return TLS_STEP::STOP;
		}
		// Noted before the handler runs, as the handler may queue an answer of its own.
		if(dtls_)
			flight_.PeerMessage();
		auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
		// The span points into `message`, which is reused on the next turn, so a handler must copy
		// whatever it keeps.
		TLS_STEP r = TLS_HANDSHAKE::Dispatch(*this, bytes[0], bytes);
		// A handshake that ended with the peer's flight leaves nothing of ours to resend.
		if(dtls_ && GetMode() == TLS_MODE_CONNECTED && flight_.PeerSpokeLast())
			flight_.Drop();
		if(r == TLS_STEP::STOP)
			return TLS_STEP::STOP;
	}
	// A repeated message means that the peer probably did not get our answer. It is checked after
	// the new messages, once per record.
	return messages_.PeerRepeated() && !ResendFlight(true) ? TLS_STEP::STOP : TLS_STEP::CONTINUE;
}

// ---- byte-stream operations ----

int TLS::Send(const void* data, int length)
{
	int n = SendData(data, length);
	if(n > 0)
		return n > length ? length : n;
	// Zero from SendData marks the end of the stream, while a negative result does not; the caller
	// sees 0 for both.
	if(n == 0)
		SetEof();
	return 0;
}

bool TLS::Wait(int flags, std::int64_t endTimeMs)
{
	// Bytes already taken off the socket no longer make it readable, so waiting on the transport
	// alone could block with data at hand.
	if((flags & 1) && pendingLen_ > 0)
		return true;
	return RawWait(flags, endTimeMs);
}

void TLS::Close()
{
	if(!IsOpen())
		return;
	NoDelay();
	// The close_notify has to go out before Shutdown ends the sending side. The pause that follows
	// blocks the calling thread for 100 ms.
	SendAlert(kAlertCloseNotify, false);
	Shutdown();
	Pause(100);
	RawClose();
}

// ---- DTLS retransmission ----

bool TLS::ResendFlight(bool peerRepeated)
{
	// An answer to a repeated message is sent only when the flight says it is due; the timer
	// passes false and skips this test. True means that nothing failed, not that something was
	// sent.
	if(peerRepeated && !flight_.AnswerDue(*clock_))
		return true;
	if(closed_)
		return true;
	// The flight is sealed anew each time, because DTLS receivers discard a record sequence number
	// they have already seen.
	for(const std::string& datagram : DTLS_FLIGHT::Datagrams(flight_.Seal(rec_)))
		if(!SendRaw(AsBytes(datagram)))
			return false;
	return true;
}

// False means that the engine has failed; plain TLS and an idle timer both answer true. Nothing
// here waits, so the caller must call it repeatedly for lost flights to be resent.
bool TLS::DtlsTimer()
{
	if(state_ == TLS_STATE_FAILED)
		return false;
	if(!dtls_)
		return true;
	switch(flight_.Tick(*clock_, GetMode() == TLS_MODE_CONNECTED)) {
	case DTLS_FLIGHT::TIMER::IDLE: return true;
	case DTLS_FLIGHT::TIMER::GIVE_UP:
		state_ = TLS_STATE_FAILED;
		// With closed_ set, ResendFlight sends nothing more, even if the peer speaks again later.
		closed_ = true;
		SetError("TSL", 0, "the peer did not answer the handshake");
		return false;
	case DTLS_FLIGHT::TIMER::RESEND: break;
	}
	if(!ResendFlight(false)) {
		state_ = TLS_STATE_FAILED;
		SetError("TSL", kAlertInternalError, "transport error");
		return false;
	}
	return true;
}
