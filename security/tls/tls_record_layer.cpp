// The record layer's bookkeeping: headers, sequence numbers and DTLS epochs, and the DTLS
// replay window. Protection itself is in tls_protection.cpp.

#include "security/tls/tls_record_layer.h"

#include <utility>

#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_wire.h"

// Each direction has its own keys, protection flag and sequence number, and the Start and Install
// methods switch one direction without touching the other. Seal builds a header, adds the body and
// then advances the write number. Open checks a DTLS number against the replay window first,
// removes the protection and only then records the number as seen. New keys must be in place
// before a direction is switched, because the very next record uses them.
TLS_RECORD_LAYER::TLS_RECORD_LAYER()
    : writeKeys_(std::make_unique<TLS_RECORD_KEYS>()), readKeys_(std::make_unique<TLS_RECORD_KEYS>())
{}

TLS_RECORD_LAYER::~TLS_RECORD_LAYER() = default;

void TLS_RECORD_LAYER::Reset(bool datagram, std::uint32_t recordVersion)
{
	dtls = datagram;
	version = recordVersion;
	writeProtected = readProtected = etm = false;
	cbcFrontIv = true;
	writeSeq = readSeq = 0;
	writeEpoch = readEpoch = 0;
	epochZeroSeq_ = 0;
	replaySeen_ = false;
	replayMax_ = replayWindow_ = 0;
	writeKeys_->Wipe();
	readKeys_->Wipe();
}

std::size_t TLS_RECORD_LAYER::WriteHeader(std::uint8_t* out, int contentType, std::size_t length) const
{
	out[0] = std::uint8_t(contentType);
	out[1] = std::uint8_t(version >> 8);
	out[2] = std::uint8_t(version);
	std::size_t at = 3;
	if(dtls) {
		// writeSeq already holds both fields: epoch 1 with number 5 is 0x0001000000000005, written
		// as 00 01 00 00 00 00 00 05.
		PutBe64(out + 3, writeSeq); // epoch (2) and sequence number (6)
		at = 11;
	}
	out[at] = std::uint8_t(length >> 8);
	out[at + 1] = std::uint8_t(length);
	return at + 2;
}

void TLS_RECORD_LAYER::Seal(std::string& out, int contentType, std::string_view body)
{
	std::size_t headerPos = out.size();
	out.resize(headerPos + HeaderLength());
	// The length is written as 0 first and filled in once the body is there. Positions are kept as
	// offsets because appending may move the string's buffer.
	WriteHeader(reinterpret_cast<std::uint8_t*>(out.data()) + headerPos, contentType, 0);
	if(writeProtected)
		Protect(out, headerPos, contentType, body);
	else {
		out.append(body.data(), body.size());
		std::size_t len = body.size();
		out[headerPos + HeaderLength() - 2] = char(len >> 8);
		out[headerPos + HeaderLength() - 1] = char(len);
	}
	// Under DTLS every record counts; over TLS only protected ones (RFC 5246 section 6.1).
	if(writeProtected || dtls)
		writeSeq++;
}

void TLS_RECORD_LAYER::SealInEpochZero(std::string& out, int contentType, std::string_view body)
{
	// Epoch 0 is unprotected; it keeps counting its own sequence numbers.
	std::swap(writeSeq, epochZeroSeq_);
	bool wasProtected = writeProtected;
	writeProtected = false;
	Seal(out, contentType, body);
	writeProtected = wasProtected;
	// Seal advanced the epoch 0 number that was swapped in; swapping back stores it, say 4 after
	// 3, and restores the current epoch's number untouched.
	std::swap(writeSeq, epochZeroSeq_);
}

// The record must hold at least a full header, since the sizes and the DTLS fields are taken from
// it unchecked.
TLS_OPENED TLS_RECORD_LAYER::Open(std::span<std::uint8_t> record)
{
	if(dtls && !CheckDtlsSequence(record))
		return {TLS_OPEN::OTHER_EPOCH};
	TLS_OPENED opened;
	if(readProtected)
		opened = Unprotect(record);
	else
		opened = {TLS_OPEN::PLAIN, record[0], HeaderLength(), record.size() - HeaderLength()};
	if(opened.status == TLS_OPEN::PLAIN && dtls)
		CommitDtlsSequence(record);
	return opened;
}

void TLS_RECORD_LAYER::StartWriteEpoch()
{
	writeProtected = true;
	if(dtls) {
		// Saved before writeSeq is overwritten, so that resent epoch 0 records go on from here.
		// The ChangeCipherSpec must already be sealed, as it belongs to the old epoch.
		epochZeroSeq_ = writeSeq;
		writeEpoch++;
		writeSeq = std::uint64_t(writeEpoch) << 48;
	}
	else
		writeSeq = 0;
}

void TLS_RECORD_LAYER::StartReadEpoch()
{
	readProtected = true;
	if(dtls) {
		readEpoch++;
		readSeq = std::uint64_t(readEpoch) << 48;
		// The window belongs to one epoch. If an old maximum of 100 were kept, number 0 of the new
		// epoch would be 100 back and refused.
		replaySeen_ = false;
		replayMax_ = replayWindow_ = 0;
	}
	else
		readSeq = 0;
}

// Also used when traffic keys replace earlier ones: each new key counts from 0 again. Epochs are
// left alone.
void TLS_RECORD_LAYER::InstallTraffic(bool write)
{
	if(write) {
		writeProtected = true;
		writeSeq = 0;
	}
	else {
		readProtected = true;
		readSeq = 0;
	}
}

// RFC 6347 section 4.1.2.6: records of the current epoch only, each number once, within a
// 64-record window behind the highest number seen. The window moves only once the record
// has been authenticated (CommitDtlsSequence).
bool TLS_RECORD_LAYER::CheckDtlsSequence(std::span<const std::uint8_t> record) const
{
	std::uint32_t epoch = std::uint32_t(GetBe(record.data() + 3, 2));
	std::uint64_t seq = GetBe(record.data() + 5, 6);
	if(epoch != readEpoch)
		return false;
	if(!replaySeen_)
		return true;
	if(seq > replayMax_)
		return true;
	std::uint64_t back = replayMax_ - seq;
	// The range test comes first because shifting a 64-bit value by 64 or more is undefined. With
	// a maximum of 10, number 7 is 3 back and is refused if bit 3 is set.
	return back < 64 && !(replayWindow_ >> back & 1);
}

// Relies on CheckDtlsSequence having passed: a late number is then less than 64 back, which keeps
// the last shift in range.
void TLS_RECORD_LAYER::CommitDtlsSequence(std::span<const std::uint8_t> record)
{
	std::uint64_t seq = GetBe(record.data() + 5, 6);
	if(!replaySeen_) {
		replaySeen_ = true;
		replayMax_ = seq;
		replayWindow_ = 1;
	}
	else if(seq > replayMax_) {
		std::uint64_t shift = seq - replayMax_;
		// With maximum 10 and window 101 (10 and 8 seen), number 12 shifts by 2 and gives 10101:
		// 12, 10 and 8. A jump of 64 or more leaves only the new record.
		replayWindow_ = shift >= 64 ? 1 : (replayWindow_ << shift) | 1;
		replayMax_ = seq;
	}
	else
		replayWindow_ |= std::uint64_t(1) << (replayMax_ - seq);
}

bool TLS_RECORD_LAYER::PreviousEpochHandshake(const std::uint8_t* header) const
{
	std::uint32_t epoch = std::uint32_t(header[3]) << 8 | header[4];
	// At read epoch 0 nothing matches, as epoch + 1 is at least 1.
	return header[0] == TLS_CONTENT_HANDSHAKE && epoch + 1 == readEpoch;
}
