// Records in and out of the TLS engine: fetching whole records from the transport, queueing
// and flushing the records of a flight, and the application-data read and write paths. The
// record format and protection are TLS_RECORD_LAYER's.

#include "security/tls/tls.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

// Outgoing data is split into records and sealed at once, so the order of the calls fixes the
// sequence numbers. QueueRecord leaves sealed records in out_ for Flush to send, while WriteRecord
// sends its own or queues them. Incoming data goes from FetchRecord, which leaves one whole record
// in rx_, through ProcessRecord, which opens it in place, to Read. Plaintext the caller had no
// room for stays in rx_, so Read must hand it out before it fetches again.
bool TLS::QueueRecord(int contentType, std::string_view body)
{
	if(closed_)
		return false;
	while(true) {
		std::size_t n = std::min<std::size_t>(body.size(), kTlsMaxPlain);
		std::string record;
		rec_.Seal(record, contentType, body.substr(0, n));
		// The plaintext and its epoch are kept, not the sealed record: a resend needs a new
		// sequence number, since the peer's replay window refuses a repeated one.
		if(dtls_)
			flight_.Keep(contentType, rec_.writeEpoch, body.substr(0, n));
		out_.push_back(std::move(record));
		body.remove_prefix(n);
		// Tested after sealing, so an empty body still makes one record.
		if(body.empty())
			return true;
	}
}

bool TLS::SendRaw(std::span<const std::uint8_t> bytes)
{
	while(!bytes.empty()) {
		int n = RawSend(bytes.data(), int(bytes.size()));
		if(n < 0 || IsError())
			return false;
		// Zero means the transport took nothing yet; the loop pauses and tries the same bytes
		// again.
		if(n == 0) {
			Pause(10);
			continue;
		}
		bytes = bytes.subspan(std::size_t(n));
	}
	return true;
}

bool TLS::Flush()
{
	bool ok = true;
	if(dtls_) {
		// After a failed send, ok stops the remaining datagrams, and the flight is not marked as
		// flushed.
		for(const std::string& datagram : DTLS_FLIGHT::Datagrams(out_))
			ok = ok && SendRaw(AsBytes(datagram));
		if(ok)
			flight_.Flushed(*clock_, GetMode() == TLS_MODE_CONNECTED);
	}
	else if(!out_.empty()) {
		std::string all;
		for(const std::string& r : out_)
			all += r;
		ok = SendRaw(AsBytes(all));
	}
	// The queue is emptied even after a failure, so a later Flush does not send these records
	// again.
	out_.clear();
	return ok;
}

// Returns the sealed size, headers and protection included, not the number of payload bytes; -1 on
// failure.
int TLS::WriteRecord(const void* data, int length, int contentType, bool send)
{
	if(length < 0 || (send && closed_))
		return -1;
	std::string_view rest(static_cast<const char*>(data), std::size_t(length));
	int total = 0;
	std::string record;
	do {
		std::size_t n = std::min<std::size_t>(rest.size(), kTlsMaxPlain);
		record.clear();
		rec_.Seal(record, contentType, rest.substr(0, n));
		rest.remove_prefix(n);
		total += int(record.size());
		if(send) {
			if(!SendRaw(AsBytes(record)))
				return -1;
			if(IsEof())
				break;
		}
		else
			out_.push_back(record);
	} while(!rest.empty());
	return total;
}

TLS::FETCH TLS::FetchRecord()
{
	std::size_t hl = rec_.HeaderLength();
	std::uint8_t* rx = rx_.data();
	if(dtls_) {
		// A datagram may hold several records; each is read whole or dropped.
		int n = RawRecv(rx, int(hl));
		if(n <= 0)
			return n < 0 ? FETCH::FAIL : FETCH::WAIT;
		if(std::size_t(n) < hl)
			return FETCH::DROP;
		std::size_t len = GetBe(rx + 11, 2);
		// An oversized body cannot be stored, and its unread bytes would be taken for the next
		// header, so input is drained until nothing more comes.
		if(len > kDtlsMaxRecord) {
			std::uint8_t sink[256];
			while(RawRecv(sink, sizeof sink) > 0) {
			}
			return FETCH::DROP;
		}
		std::size_t got = 0;
		while(got < len) {
			int m = RawRecv(rx + hl + got, int(len - got));
			if(m <= 0)
				return FETCH::DROP;
			got += std::size_t(m);
		}
		rxLen_ = len;
		return FETCH::GOT;
	}
	// rxHave_ counts header and body bytes together and survives a WAIT, so the next call goes on
	// where this one stopped. With a 5-byte header, a 100-byte body and 40 bytes held, it asks for
	// 65 more.
	while(rxHave_ < hl) {
		int n = RawRecv(rx + rxHave_, int(hl - rxHave_));
		if(n < 0)
			return FETCH::FAIL;
		if(n == 0)
			return IsEof() ? FETCH::FAIL : FETCH::WAIT;
		rxHave_ += std::size_t(n);
	}
	std::size_t len = GetBe(rx + 3, 2);
	if(len > kTlsMaxRecord) {
		Fail(kAlertRecordOverflow); // record_overflow
		return FETCH::FAIL;
	}
	while(rxHave_ < hl + len) {
		int n = RawRecv(rx + rxHave_, int(hl + len - rxHave_));
		if(n < 0)
			return FETCH::FAIL;
		if(n == 0)
			return IsEof() ? FETCH::FAIL : FETCH::WAIT;
		rxHave_ += std::size_t(n);
	}
	// Only the count is reset; the record itself stays in rx_ for ProcessRecord until the next
	// fetch overwrites it.
	rxHave_ = 0;
	rxLen_ = len;
	return FETCH::GOT;
}

int TLS::Read(void* buffer, int length)
{
	if(length <= 0)
		return 0;
	if(pendingLen_ > 0) {
		std::size_t n = std::min<std::size_t>(pendingLen_, std::size_t(length));
		std::memcpy(buffer, rx_.data() + pendingPos_, n);
		pendingPos_ += n;
		pendingLen_ -= n;
		return int(n);
	}
	while(true) {
		if(state_ == TLS_STATE_FAILED)
			return -1;
		if(state_ == TLS_STATE_CLOSED)
			return 0;
		FETCH f = FetchRecord();
		if(f == FETCH::FAIL) {
			if(state_ != TLS_STATE_FAILED && !IsEof() && !closed_)
				Fail(kAlertDecryptionFailed);
			state_ = TLS_STATE_FAILED;
			return -1;
		}
		// DTLS hands control back to the caller, while TLS waits briefly and retries; DROP comes
		// only from the DTLS branch.
		if(f == FETCH::WAIT || f == FETCH::DROP) {
			if(dtls_)
				return 0;
			if(f == FETCH::WAIT)
				RawWait(1, clock_->MonotonicMs() + 10);
			continue;
		}
		int n = ProcessRecord(buffer, length);
		// Over TLS, 0 means a record without application data, so reading goes on and a 0 from
		// Read with a positive length means closed. Under DTLS it can also mean that nothing
		// arrived.
		if(n != 0 || dtls_)
			return n;
	}
}

// One record after the handshake: application data answers its length; alerts and
// post-handshake messages (a TLS 1.3 NewSessionTicket) answer 0; failures -1.
int TLS::ProcessRecord(void* buffer, int length)
{
	int type = rx_[0];
	if(type == TLS_CONTENT_CHANGE_CIPHER && IsTls13Version(version_) && !rec_.readProtected)
		return 0;
	TLS_OPENED opened = rec_.Open(std::span(rx_.data(), rec_.HeaderLength() + rxLen_));
	// A handshake record of the previous epoch suggests that the peer missed our last flight, so
	// it is sent again. Other stale or replayed records are ignored; only a failed resend gives
	// -1.
	if(opened.status == TLS_OPEN::OTHER_EPOCH)
		return !rec_.PreviousEpochHandshake(rx_.data()) || ResendFlight(true) ? 0 : -1;
	if(opened.status == TLS_OPEN::FORGED) {
		if(dtls_)
			return 0; // RFC 6347 section 4.1.2.7: invalid records are dropped silently
		Fail(kAlertBadRecordMac);
		return -1;
	}
	const std::uint8_t* plain = rx_.data() + opened.at;
	std::size_t n = opened.size;
	switch(opened.type) {
	case TLS_CONTENT_APPLICATION: {
		// The peer's data shows that it finished the handshake: our last flight has arrived.
		if(dtls_)
			flight_.Drop();
		std::size_t take = std::min<std::size_t>(n, std::size_t(length));
		std::memcpy(buffer, plain, take);
		// With plaintext at 13, n = 1000 and length = 300, the rest starts at 313 and is 700 bytes
		// long.
		pendingPos_ = opened.at + take;
		pendingLen_ = n - take;
		return int(take);
	}
	case TLS_CONTENT_ALERT: OnAlert(std::span(plain, n)); return state_ == TLS_STATE_FAILED ? -1 : 0;
	case TLS_CONTENT_HANDSHAKE:
		// STOP alone is no failure, as a completed handshake step also returns it; the state
		// decides.
		if(ProcessHandshake(std::span(plain, n)) == TLS_STEP::STOP && state_ == TLS_STATE_FAILED)
			return -1;
		// Handling the message may have queued an answer, which would otherwise stay in out_.
		if(!Flush())
			return -1;
		return 0;
	case TLS_CONTENT_NONE: return 0;
	default:
		if(dtls_)
			return 0;
		Fail(kAlertUnexpectedMessage);
		return -1;
	}
}
