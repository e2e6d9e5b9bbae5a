// The record layer of the TLS engine: headers, sequence numbers and DTLS epochs, the DTLS
// replay window (RFC 6347 section 4.1.2.6), and the application-data read and write paths.
// Protection itself is in tls_protection.cpp.

#include "security/tls/tls.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

std::size_t TLS::HeaderLength() const
{
	return dtls_ ? 13 : 5;
}

std::size_t TLS::WriteRecordHeader(std::uint8_t* out, int contentType, std::size_t length) const
{
	out[0] = std::uint8_t(contentType);
	out[1] = std::uint8_t(recordVersion_ >> 8);
	out[2] = std::uint8_t(recordVersion_);
	std::size_t at = 3;
	if(dtls_) {
		PutBe64(out + 3, writeSeq_); // epoch (2) and sequence number (6)
		at = 11;
	}
	out[at] = std::uint8_t(length >> 8);
	out[at + 1] = std::uint8_t(length);
	return at + 2;
}

// Builds one record (protected when write protection is on) at the end of `out`.
void TLS::BuildRecord(std::string& out, int contentType, std::string_view body)
{
	std::size_t headerPos = out.size();
	out.resize(headerPos + HeaderLength());
	WriteRecordHeader(reinterpret_cast<std::uint8_t*>(out.data()) + headerPos, contentType, 0);
	if(writeProtected_)
		ProtectRecord(out, headerPos, contentType, body);
	else {
		out.append(body.data(), body.size());
		std::size_t len = body.size();
		out[headerPos + HeaderLength() - 2] = char(len >> 8);
		out[headerPos + HeaderLength() - 1] = char(len);
	}
	// Under DTLS every record counts; over TLS only protected ones (RFC 5246 section 6.1).
	if(writeProtected_ || dtls_)
		writeSeq_++;
}

bool TLS::QueueRecord(int contentType, std::string_view body)
{
	if(closed_)
		return false;
	while(true) {
		std::size_t n = std::min<std::size_t>(body.size(), kTlsMaxPlain);
		std::string record;
		BuildRecord(record, contentType, body.substr(0, n));
		KeepFlightRecord(contentType, body.substr(0, n));
		out_.push_back(std::move(record));
		body.remove_prefix(n);
		if(body.empty())
			return true;
	}
}

bool TLS::SendRaw(const std::uint8_t* data, std::size_t length)
{
	while(length > 0) {
		int n = RawSend(data, int(length));
		if(n < 0 || IsError())
			return false;
		if(n == 0) {
			Pause(10);
			continue;
		}
		data += n;
		length -= std::size_t(n);
	}
	return true;
}

bool TLS::Flush()
{
	bool ok = true;
	if(dtls_) {
		ok = SendDatagrams(out_);
		if(ok)
			FlightFlushed();
	}
	else if(!out_.empty()) {
		std::string all;
		for(const std::string& r : out_)
			all += r;
		ok = SendRaw(reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
	}
	out_.clear();
	return ok;
}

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
		BuildRecord(record, contentType, rest.substr(0, n));
		rest.remove_prefix(n);
		total += int(record.size());
		if(send) {
			if(!SendRaw(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()))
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
	std::size_t hl = HeaderLength();
	std::uint8_t* rx = rx_.data();
	if(dtls_) {
		// A datagram may hold several records; each is read whole or dropped.
		int n = RawRecv(rx, int(hl));
		if(n <= 0)
			return n < 0 ? FETCH::FAIL : FETCH::WAIT;
		if(std::size_t(n) < hl)
			return FETCH::DROP;
		std::size_t len = GetBe(rx + 11, 2);
		if(len > kDtlsMaxRecord) {
			DiscardDatagram();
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
	rxHave_ = 0;
	rxLen_ = len;
	return FETCH::GOT;
}

void TLS::DiscardDatagram()
{
	std::uint8_t sink[256];
	while(RawRecv(sink, sizeof sink) > 0) {
	}
}

// RFC 6347 section 4.1.2.6: records of the current epoch only, each number once, within a
// 64-record window behind the highest number seen. The window moves only once the record
// has been authenticated (CommitDtlsSequence).
bool TLS::CheckDtlsSequence()
{
	const std::uint8_t* h = rx_.data();
	std::uint32_t epoch = std::uint32_t(GetBe(h + 3, 2));
	std::uint64_t seq = GetBe(h + 5, 6);
	if(epoch != readEpoch_)
		return false;
	if(!replaySeen_)
		return true;
	if(seq > replayMax_)
		return true;
	std::uint64_t back = replayMax_ - seq;
	return back < 64 && !(replayWindow_ >> back & 1);
}

void TLS::CommitDtlsSequence()
{
	std::uint64_t seq = GetBe(rx_.data() + 5, 6);
	if(!replaySeen_) {
		replaySeen_ = true;
		replayMax_ = seq;
		replayWindow_ = 1;
	}
	else if(seq > replayMax_) {
		std::uint64_t shift = seq - replayMax_;
		replayWindow_ = shift >= 64 ? 1 : (replayWindow_ << shift) | 1;
		replayMax_ = seq;
	}
	else
		replayWindow_ |= std::uint64_t(1) << (replayMax_ - seq);
}

void TLS::ResetReplayWindow()
{
	replaySeen_ = false;
	replayMax_ = 0;
	replayWindow_ = 0;
}

// Opens the record in rx_ when read protection is on. Answers the plaintext length, or -1
// for a record that does not authenticate (the caller decides whether that is fatal).
int TLS::OpenRecord()
{
	if(dtls_ && !CheckDtlsSequence())
		return -2;
	int n;
	if(readProtected_)
		n = UnprotectRecord();
	else {
		rxType_ = rx_[0];
		rxPlain_ = HeaderLength();
		n = int(rxLen_);
	}
	if(n >= 0 && dtls_)
		CommitDtlsSequence();
	return n;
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
		if(f == FETCH::WAIT || f == FETCH::DROP) {
			if(dtls_)
				return 0;
			if(f == FETCH::WAIT)
				RawWait(1, clock_->MonotonicMs() + 10);
			continue;
		}
		int n = ProcessRecord(buffer, length);
		if(n != 0 || dtls_)
			return n;
	}
}

// One record after the handshake: application data answers its length; alerts and
// post-handshake messages (a TLS 1.3 NewSessionTicket) answer 0; failures -1.
int TLS::ProcessRecord(void* buffer, int length)
{
	int type = rx_[0];
	if(type == TLS_CONTENT_CHANGE_CIPHER && IsTls13Version(version_) && !readProtected_)
		return 0;
	int n = OpenRecord();
	if(n == -2)
		return PreviousEpochRecord() ? 0 : -1;
	if(n < 0) {
		if(dtls_)
			return 0; // RFC 6347 section 4.1.2.7: invalid records are dropped silently
		Fail(kAlertBadRecordMac);
		return -1;
	}
	const std::uint8_t* plain = rx_.data() + rxPlain_;
	switch(rxType_) {
	case TLS_CONTENT_APPLICATION: {
		// The peer's data shows that it finished the handshake: our last flight has arrived.
		if(dtls_)
			flight_.clear();
		std::size_t take = std::min<std::size_t>(std::size_t(n), std::size_t(length));
		std::memcpy(buffer, plain, take);
		pendingPos_ = rxPlain_ + take;
		pendingLen_ = std::size_t(n) - take;
		return int(take);
	}
	case TLS_CONTENT_ALERT: OnAlert(plain, std::size_t(n)); return state_ == TLS_STATE_FAILED ? -1 : 0;
	case TLS_CONTENT_HANDSHAKE:
		if(ProcessHandshake(plain, std::size_t(n)) == 0 && state_ == TLS_STATE_FAILED)
			return -1;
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
