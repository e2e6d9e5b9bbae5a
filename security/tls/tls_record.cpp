// The record layer of the TLS engine: headers, sequence numbers and DTLS epochs, record
// protection for TLS 1.3 AEAD (RFC 8446 section 5.2), TLS 1.2 AEAD (RFC 5288, RFC 6655) and
// AES-CBC with HMAC (RFC 5246 section 6.2.3.2, RFC 7366), the DTLS replay window (RFC 6347
// section 4.1.2.6), and the application-data read and write paths.

#include "security/tls/tls.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/crypto/hmac.h"
#include "security/crypto/random_state.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_cbc.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_suite.h"

namespace {

void PutBe64(std::uint8_t* p, std::uint64_t v)
{
	for(int i = 0; i < 8; i++)
		p[i] = std::uint8_t(v >> (56 - 8 * i));
}

std::uint64_t GetBe(const std::uint8_t* p, int n)
{
	std::uint64_t v = 0;
	for(int i = 0; i < n; i++)
		v = v << 8 | p[i];
	return v;
}

// The MAC of a CBC record: HMAC over sequence, type, version, length and data.
void RecordMac(const TLS_RECORD_KEYS& keys, std::uint8_t* out, const std::uint8_t prefix[13],
               const std::uint8_t* data, std::size_t length)
{
	std::string msg(reinterpret_cast<const char*>(prefix), 13);
	msg.append(reinterpret_cast<const char*>(data), length);
	if(keys.macLen == kSha1Len)
		HmacSha1(out, msg.data(), std::uint32_t(msg.size()), keys.macKey.data(), keys.macLen);
	else
		HmacSha256(out, msg.data(), std::uint32_t(msg.size()), keys.macKey.data(), keys.macLen);
}

void MacPrefix(std::uint8_t out[13], std::uint64_t seq, int type, std::uint32_t version, std::size_t length)
{
	PutBe64(out, seq);
	out[8] = std::uint8_t(type);
	out[9] = std::uint8_t(version >> 8);
	out[10] = std::uint8_t(version);
	out[11] = std::uint8_t(length >> 8);
	out[12] = std::uint8_t(length);
}

constexpr std::size_t kAeadTagLength = 16;       // AES-GCM under TLS 1.3
constexpr std::size_t kExplicitNonceLength = 8;  // TLS 1.2 AEAD, sent in front of the ciphertext

// RFC 8446 section 5.3: the IV with the sequence number XORed into its last 8 bytes.
void Tls13Nonce(std::uint8_t nonce[12], const TLS_RECORD_KEYS& keys, std::uint64_t seq)
{
	std::memcpy(nonce, keys.iv.data(), 12);
	for(int i = 0; i < 8; i++)
		nonce[4 + i] ^= std::uint8_t(seq >> (56 - 8 * i));
}

// The length of `x` bytes with CBC padding: 1 to 16 bytes, each holding the count less one.
std::size_t CbcPaddedLength(std::size_t x) { return x + kTlsCbcBlock - x % kTlsCbcBlock; }

// A random IV in front of the record, when the version sends one.
void StartCbcRecord(TLS_RECORD_KEYS& keys, std::uint8_t* p, std::size_t ivLen)
{
	if(ivLen == 0)
		return;
	RandomBytes(RandomState, std::span<std::uint8_t>(p, ivLen));
	keys.cipher.SetIV(p, ivLen);
}

} // namespace

std::size_t TLS::HeaderLength() const { return dtls_ ? 13 : 5; }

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

void TLS::ProtectRecord(std::string& out, std::size_t headerPos, int contentType, std::string_view plain)
{
	std::size_t payloadPos = headerPos + HeaderLength();
	switch(writeKeys_->kind) {
	case TLS_PROTECTION::TLS13_GCM: ProtectTls13(out, headerPos, contentType, plain); break;
	case TLS_PROTECTION::AEAD_GCM:
	case TLS_PROTECTION::AEAD_CCM: ProtectAead12(out, payloadPos, contentType, plain); break;
	case TLS_PROTECTION::CBC_HMAC:
		if(etm_)
			ProtectCbcEncryptThenMac(out, payloadPos, contentType, plain);
		else
			ProtectCbcMacThenEncrypt(out, payloadPos, contentType, plain);
		break;
	case TLS_PROTECTION::NONE: out.append(plain.data(), plain.size()); break;
	}
	std::size_t len = out.size() - payloadPos;
	out[payloadPos - 2] = char(len >> 8);
	out[payloadPos - 1] = char(len);
}

// RFC 8446 section 5.2: the real type goes inside; the outer type is application data.
void TLS::ProtectTls13(std::string& out, std::size_t headerPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t payloadPos = headerPos + HeaderLength();
	std::size_t len = plain.size() + 1 + kAeadTagLength;
	out.resize(payloadPos + len);
	auto* buf = reinterpret_cast<std::uint8_t*>(out.data());
	std::memcpy(buf + payloadPos, plain.data(), plain.size());
	buf[payloadPos + plain.size()] = std::uint8_t(contentType);
	buf[headerPos] = TLS_CONTENT_APPLICATION;
	std::uint8_t nonce[12];
	Tls13Nonce(nonce, keys, writeSeq_);
	std::uint8_t aad[5] = {TLS_CONTENT_APPLICATION, std::uint8_t(recordVersion_ >> 8), std::uint8_t(recordVersion_),
	                       std::uint8_t(len >> 8), std::uint8_t(len)};
	keys.cipher.SetIV(nonce, 12);
	keys.cipher.SetAAD(aad, 5);
	keys.cipher.Encrypt(buf + payloadPos, buf + payloadPos, std::uint32_t(plain.size() + 1));
	keys.cipher.Finish(buf + payloadPos + plain.size() + 1);
}

// RFC 5288 section 3, RFC 6655 section 3: 4 implicit bytes and 8 explicit ones sent in front.
void TLS::ProtectAead12(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t len = kExplicitNonceLength + plain.size() + keys.tagLen;
	out.resize(payloadPos + len);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	std::uint8_t nonce[12];
	std::memcpy(nonce, keys.iv.data(), 4);
	RandomBytes(RandomState, std::span<std::uint8_t>(nonce + 4, kExplicitNonceLength));
	std::memcpy(p, nonce + 4, kExplicitNonceLength);
	std::uint8_t* text = p + kExplicitNonceLength;
	std::memcpy(text, plain.data(), plain.size());
	std::uint8_t prefix[13];
	MacPrefix(prefix, writeSeq_, contentType, recordVersion_, plain.size());
	if(keys.kind == TLS_PROTECTION::AEAD_GCM) {
		keys.cipher.SetIV(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		keys.cipher.Encrypt(text, text, std::uint32_t(plain.size()));
		keys.cipher.Finish(text + plain.size());
	}
	else {
		keys.cipher.SetTagLength(keys.tagLen);
		keys.cipher.SetNonce(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		keys.cipher.Encrypt(text, text, std::uint32_t(plain.size()));
	}
}

// RFC 5246 section 6.2.3.2: content, MAC and padding, encrypted together.
void TLS::ProtectCbcMacThenEncrypt(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t ivLen = CbcIvLength();
	std::size_t x = plain.size() + keys.macLen;
	std::size_t encLen = CbcPaddedLength(x);
	out.resize(payloadPos + ivLen + encLen);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	StartCbcRecord(keys, p, ivLen);
	std::memcpy(p + ivLen, plain.data(), plain.size());
	std::uint8_t prefix[13];
	MacPrefix(prefix, writeSeq_, contentType, recordVersion_, plain.size());
	RecordMac(keys, p + ivLen + plain.size(), prefix, p + ivLen, plain.size());
	std::memset(p + ivLen + x, int(encLen - x - 1), encLen - x);
	keys.cipher.Encrypt(p + ivLen, p + ivLen, std::uint32_t(encLen));
}

// RFC 7366: content and padding encrypted, then the MAC over IV and ciphertext.
void TLS::ProtectCbcEncryptThenMac(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain)
{
	TLS_RECORD_KEYS& keys = *writeKeys_;
	std::size_t ivLen = CbcIvLength();
	std::size_t x = plain.size();
	std::size_t encLen = CbcPaddedLength(x);
	out.resize(payloadPos + ivLen + encLen + keys.macLen);
	std::uint8_t* p = reinterpret_cast<std::uint8_t*>(out.data()) + payloadPos;
	StartCbcRecord(keys, p, ivLen);
	std::memcpy(p + ivLen, plain.data(), plain.size());
	std::memset(p + ivLen + x, int(encLen - x - 1), encLen - x);
	keys.cipher.Encrypt(p + ivLen, p + ivLen, std::uint32_t(encLen));
	std::uint8_t prefix[13];
	MacPrefix(prefix, writeSeq_, contentType, recordVersion_, ivLen + encLen);
	RecordMac(keys, p + ivLen + encLen, prefix, p, ivLen + encLen);
}

// TLS 1.1 and later send a random IV in front (RFC 5246 section 6.2.3.2, option 2a); TLS 1.0
// chains on from the last record.
std::size_t TLS::CbcIvLength() const { return version_ != kTls10 ? kTlsCbcBlock : 0; }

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

// The received record in rx_, as the unprotecting functions see it.
struct TLS::RECORD_IN {
	std::uint8_t* payload;
	std::size_t length;
	int type;
	std::uint32_t version;
	std::uint64_t seq;
};

// Unprotects the record in rx_ in place. Answers the plaintext length (its start in
// rxPlain_, its content type in rxType_) or -1 when the record does not authenticate.
int TLS::UnprotectRecord()
{
	std::size_t hl = HeaderLength();
	std::uint8_t* h = rx_.data();
	RECORD_IN in{h + hl, rxLen_, h[0], std::uint32_t(GetBe(h + 1, 2)), dtls_ ? GetBe(h + 3, 8) : readSeq_};
	rxType_ = in.type;
	rxPlain_ = hl;
	switch(readKeys_->kind) {
	case TLS_PROTECTION::TLS13_GCM: return UnprotectTls13(in);
	case TLS_PROTECTION::AEAD_GCM:
	case TLS_PROTECTION::AEAD_CCM: return UnprotectAead12(in);
	case TLS_PROTECTION::CBC_HMAC: return etm_ ? UnprotectCbcEncryptThenMac(in) : UnprotectCbcMacThenEncrypt(in);
	case TLS_PROTECTION::NONE: break;
	}
	return -1;
}

int TLS::UnprotectTls13(const RECORD_IN& in)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::uint8_t* p = in.payload;
	if(in.length < 1 + kAeadTagLength || in.type != TLS_CONTENT_APPLICATION)
		return -1;
	std::uint8_t nonce[12];
	Tls13Nonce(nonce, keys, in.seq);
	std::size_t clen = in.length - kAeadTagLength;
	keys.cipher.SetIV(nonce, 12);
	keys.cipher.SetAAD(rx_.data(), 5);
	if(!keys.cipher.Open(p, p, std::uint32_t(clen), p + clen))
		return -1;
	// RFC 8446 section 5.4: strip the zero padding; the last non-zero byte is the type.
	while(clen > 0 && p[clen - 1] == 0)
		clen--;
	if(clen == 0) {
		rxType_ = 0;
		return 0;
	}
	rxType_ = p[clen - 1];
	if(!dtls_)
		readSeq_++;
	return int(clen - 1);
}

int TLS::UnprotectAead12(const RECORD_IN& in)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	if(in.length <= kExplicitNonceLength + keys.tagLen)
		return -1;
	std::uint8_t nonce[12];
	std::memcpy(nonce, keys.iv.data(), 4);
	std::memcpy(nonce + 4, in.payload, kExplicitNonceLength);
	std::size_t clen = in.length - kExplicitNonceLength - keys.tagLen;
	std::uint8_t prefix[13];
	MacPrefix(prefix, in.seq, in.type, in.version, clen);
	std::uint8_t* text = in.payload + kExplicitNonceLength;
	bool ok;
	if(keys.kind == TLS_PROTECTION::AEAD_GCM) {
		keys.cipher.SetIV(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		ok = keys.cipher.Open(text, text, std::uint32_t(clen), text + clen);
	}
	else {
		keys.cipher.SetTagLength(keys.tagLen);
		keys.cipher.SetNonce(nonce, 12);
		keys.cipher.SetAAD(prefix, 13);
		ok = keys.cipher.Decrypt(text, text, std::uint32_t(clen));
	}
	if(!ok)
		return -1;
	rxPlain_ = HeaderLength() + kExplicitNonceLength;
	if(!dtls_)
		readSeq_++;
	return int(clen);
}

// RFC 7366: the MAC covers IV and ciphertext and is checked first.
int TLS::UnprotectCbcEncryptThenMac(const RECORD_IN& in)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::uint8_t* p = in.payload;
	std::size_t ivLen = CbcIvLength();
	std::size_t macLen = keys.macLen;
	if(in.length < ivLen + kTlsCbcBlock + macLen)
		return -1;
	std::size_t encLen = in.length - macLen;
	if((encLen - ivLen) % kTlsCbcBlock != 0)
		return -1;
	std::uint8_t prefix[13];
	std::uint8_t mac[kTlsCbcMaxMac];
	MacPrefix(prefix, in.seq, in.type, in.version, encLen);
	RecordMac(keys, mac, prefix, p, encLen);
	if(!CtMemEqual(mac, p + encLen, macLen))
		return -1;
	if(ivLen)
		keys.cipher.SetIV(p, kTlsCbcBlock);
	keys.cipher.Decrypt(p + ivLen, p + ivLen, std::uint32_t(encLen - ivLen));
	// The MAC has passed: the padding is no secret any more.
	std::uint32_t padLen = p[encLen - 1];
	std::size_t n = encLen - ivLen;
	if(padLen + 1 > n)
		return -1;
	std::uint32_t good = 0xffffffff;
	for(std::size_t i = 0; i <= padLen; i++)
		good &= CtEq(p[encLen - 1 - i], padLen);
	if(!good)
		return -1;
	rxPlain_ = HeaderLength() + ivLen;
	if(!dtls_)
		readSeq_++;
	return int(n - padLen - 1);
}

int TLS::UnprotectCbcMacThenEncrypt(const RECORD_IN& in)
{
	TLS_RECORD_KEYS& keys = *readKeys_;
	std::size_t ivLen = CbcIvLength();
	std::size_t macLen = keys.macLen;
	if(in.length < ivLen + kTlsCbcBlock)
		return -1;
	std::size_t n = in.length - ivLen;
	if(n % kTlsCbcBlock != 0 || n < macLen + 1)
		return -1;
	if(ivLen)
		keys.cipher.SetIV(in.payload, kTlsCbcBlock);
	std::uint8_t* d = in.payload + ivLen;
	keys.cipher.Decrypt(d, d, std::uint32_t(n));
	int dataLen = TlsCbcCheckPaddingAndMac(d, n, macLen, [&](std::uint8_t* out, std::size_t contentLength) {
		std::uint8_t prefix[13];
		MacPrefix(prefix, in.seq, in.type, in.version, contentLength);
		RecordMac(keys, out, prefix, d, contentLength);
	});
	if(dataLen < 0)
		return -1;
	rxPlain_ = HeaderLength() + ivLen;
	if(!dtls_)
		readSeq_++;
	return dataLen;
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
	case TLS_CONTENT_ALERT:
		OnAlert(plain, std::size_t(n));
		return state_ == TLS_STATE_FAILED ? -1 : 0;
	case TLS_CONTENT_HANDSHAKE:
		if(ProcessHandshake(plain, std::size_t(n)) == 0 && state_ == TLS_STATE_FAILED)
			return -1;
		if(!Flush())
			return -1;
		return 0;
	case 0:
		return 0;
	default:
		if(dtls_)
			return 0;
		Fail(kAlertUnexpectedMessage);
		return -1;
	}
}
