// DTLS retransmission (RFC 6347 section 4.2.4): the engine keeps its whole last flight as
// plaintext, each record with the epoch it was sent in, and sends it again when the timer
// runs out or when the peer repeats its own previous flight. A resent record is protected
// anew under the next unused sequence number of its epoch, so the peer's replay window and
// MAC checks accept it and no sequence number is used twice.

#include "security/tls/tls.h"

#include <algorithm>

#include "base/clock.h"
#include "security/tls/tls_alert.h"

namespace {

constexpr std::int64_t kFirstTimeoutMs = 1000;
constexpr std::int64_t kMaxTimeoutMs = 60000;
// How long the last flight stays resendable after the handshake ended: long enough for a
// peer whose own timer has backed off to its largest wait to ask once more.
constexpr std::int64_t kKeepAfterHandshakeMs = 2 * kMaxTimeoutMs;
// What a datagram of ours carries at most when it holds more than one record: below the
// usual 1500-byte Ethernet MTU with IPv6 and UDP headers.
constexpr std::size_t kDatagramBudget = 1400;
// Repeats of the peer's flight closer together than this get one answer.
constexpr std::int64_t kAnswerSpacingMs = 500;

} // namespace

void TLS::ResetFlight()
{
	flight_.clear();
	flightClosed_ = flightFresh_ = false;
	rtxDueMs_ = 0;
	rtxTimeoutMs_ = kFirstTimeoutMs;
	flightKeptUntilMs_ = 0;
	lastAnswerMs_ = -1;
}

// Called for every handshake or ChangeCipherSpec record queued. A new flight begins with
// the first record queued after the peer sent a new message.
void TLS::KeepFlightRecord(int contentType, std::string_view body)
{
	if(!dtls_ || (contentType != TLS_CONTENT_HANDSHAKE && contentType != TLS_CONTENT_CHANGE_CIPHER))
		return;
	if(flightClosed_) {
		flight_.clear();
		flightClosed_ = false;
	}
	flight_.push_back({contentType, rec_.writeEpoch, std::string(body)});
	flightFresh_ = true;
}

// A flight went out: the timer starts at its first value, unless the handshake ended with
// this flight (then nothing follows that could answer it, and the flight is only kept).
void TLS::FlightFlushed()
{
	if(!flightFresh_)
		return;
	flightFresh_ = false;
	std::int64_t now = clock_->MonotonicMs();
	if(GetMode() == TLS_MODE_CONNECTED) {
		rtxDueMs_ = 0;
		flightKeptUntilMs_ = now + kKeepAfterHandshakeMs;
		return;
	}
	rtxTimeoutMs_ = kFirstTimeoutMs;
	rtxDueMs_ = now + rtxTimeoutMs_;
}

// RFC 6347 section 4.1.1: several records may share a datagram. A flight sent as one
// datagram is lost or delivered as a whole, which spares the peer half-flights.
bool TLS::SendDatagrams(const std::vector<std::string>& records)
{
	std::string datagram;
	for(std::size_t i = 0; i < records.size(); i++) {
		datagram += records[i];
		bool last = i + 1 == records.size();
		if(!last && datagram.size() + records[i + 1].size() <= kDatagramBudget)
			continue;
		if(!SendRaw(reinterpret_cast<const std::uint8_t*>(datagram.data()), datagram.size()))
			return false;
		datagram.clear();
	}
	return true;
}

bool TLS::ResendFlight()
{
	if(closed_)
		return true;
	std::vector<std::string> records;
	for(const FLIGHT_RECORD& r : flight_) {
		std::string record;
		if(r.epoch == rec_.writeEpoch)
			rec_.Seal(record, r.type, r.plain);
		else if(r.epoch + 1 == rec_.writeEpoch && r.epoch == 0)
			rec_.SealInEpochZero(record, r.type, r.plain);
		else
			continue;
		records.push_back(std::move(record));
	}
	return SendDatagrams(records);
}

// The peer repeated (part of) its previous flight. A flight spans several datagrams, so
// the answer goes out once for repeats that come close together.
bool TLS::AnswerRepeatedFlight()
{
	std::int64_t now = clock_->MonotonicMs();
	if(flight_.empty() || (lastAnswerMs_ >= 0 && now - lastAnswerMs_ < kAnswerSpacingMs))
		return true;
	lastAnswerMs_ = now;
	return ResendFlight();
}

// A record of the peer's previous epoch (the read epoch has moved on): a handshake record
// there is part of the flight the peer sent before its ChangeCipherSpec, repeated because
// ours was lost. False when the answer could not be sent.
bool TLS::PreviousEpochRecord()
{
	const std::uint8_t* h = rx_.data();
	std::uint32_t epoch = std::uint32_t(h[3]) << 8 | h[4];
	if(h[0] != TLS_CONTENT_HANDSHAKE || epoch + 1 != rec_.readEpoch)
		return true;
	return AnswerRepeatedFlight();
}

bool TLS::DtlsTimer()
{
	if(state_ == TLS_STATE_FAILED)
		return false;
	if(!dtls_)
		return true;
	std::int64_t now = clock_->MonotonicMs();
	if(GetMode() == TLS_MODE_CONNECTED) {
		rtxDueMs_ = 0;
		if(flightKeptUntilMs_ == 0)
			flightKeptUntilMs_ = now + kKeepAfterHandshakeMs;
		else if(now >= flightKeptUntilMs_)
			flight_.clear();
		return true;
	}
	if(rtxDueMs_ == 0 || now < rtxDueMs_)
		return true;
	if(rtxTimeoutMs_ >= kMaxTimeoutMs) {
		rtxDueMs_ = 0;
		state_ = TLS_STATE_FAILED;
		closed_ = true;
		SetError("TSL", 0, "the peer did not answer the handshake");
		return false;
	}
	rtxTimeoutMs_ = std::min(rtxTimeoutMs_ * 2, kMaxTimeoutMs);
	rtxDueMs_ = now + rtxTimeoutMs_;
	if(!ResendFlight()) {
		state_ = TLS_STATE_FAILED;
		SetError("TSL", kAlertInternalError, "transport error");
		return false;
	}
	return true;
}
