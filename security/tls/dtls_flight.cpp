// DTLS retransmission (RFC 6347 section 4.2.4): our last flight, kept for resending, and
// the timer that resends it.

#include "security/tls/dtls_flight.h"

#include <algorithm>

#include "base/clock.h"
#include "security/tls/tls_record_layer.h"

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

void DTLS_FLIGHT::Reset()
{
	records_.clear();
	peerSpokeLast_ = fresh_ = false;
	dueMs_ = 0;
	timeoutMs_ = kFirstTimeoutMs;
	keptUntilMs_ = 0;
	lastAnswerMs_ = -1;
}

void DTLS_FLIGHT::Keep(int contentType, std::uint32_t epoch, std::string_view plain)
{
	if(contentType != TLS_CONTENT_HANDSHAKE && contentType != TLS_CONTENT_CHANGE_CIPHER)
		return;
	if(peerSpokeLast_) {
		records_.clear();
		peerSpokeLast_ = false;
	}
	records_.push_back({contentType, epoch, std::string(plain)});
	fresh_ = true;
}

void DTLS_FLIGHT::Flushed(const CLOCK& clock, bool connected)
{
	if(!fresh_)
		return;
	fresh_ = false;
	std::int64_t now = clock.MonotonicMs();
	if(connected) {
		dueMs_ = 0;
		keptUntilMs_ = now + kKeepAfterHandshakeMs;
		return;
	}
	timeoutMs_ = kFirstTimeoutMs;
	dueMs_ = now + timeoutMs_;
}

DTLS_FLIGHT::TIMER DTLS_FLIGHT::Tick(const CLOCK& clock, bool connected)
{
	std::int64_t now = clock.MonotonicMs();
	if(connected) {
		dueMs_ = 0;
		if(keptUntilMs_ == 0)
			keptUntilMs_ = now + kKeepAfterHandshakeMs;
		else if(now >= keptUntilMs_)
			records_.clear();
		return TIMER::IDLE;
	}
	if(dueMs_ == 0 || now < dueMs_)
		return TIMER::IDLE;
	if(timeoutMs_ >= kMaxTimeoutMs) {
		dueMs_ = 0;
		return TIMER::GIVE_UP;
	}
	timeoutMs_ = std::min(timeoutMs_ * 2, kMaxTimeoutMs);
	dueMs_ = now + timeoutMs_;
	return TIMER::RESEND;
}

bool DTLS_FLIGHT::AnswerDue(const CLOCK& clock)
{
	std::int64_t now = clock.MonotonicMs();
	if(records_.empty() || (lastAnswerMs_ >= 0 && now - lastAnswerMs_ < kAnswerSpacingMs))
		return false;
	lastAnswerMs_ = now;
	return true;
}

std::vector<std::string> DTLS_FLIGHT::Seal(TLS_RECORD_LAYER& records) const
{
	std::vector<std::string> sealed;
	for(const RECORD& r : records_) {
		std::string record;
		if(r.epoch == records.writeEpoch)
			records.Seal(record, r.type, r.plain);
		else if(r.epoch + 1 == records.writeEpoch && r.epoch == 0)
			records.SealInEpochZero(record, r.type, r.plain);
		else
			continue;
		sealed.push_back(std::move(record));
	}
	return sealed;
}

std::vector<std::string> DTLS_FLIGHT::Datagrams(const std::vector<std::string>& records)
{
	std::vector<std::string> datagrams;
	std::string datagram;
	for(std::size_t i = 0; i < records.size(); i++) {
		datagram += records[i];
		bool last = i + 1 == records.size();
		if(!last && datagram.size() + records[i + 1].size() <= kDatagramBudget)
			continue;
		datagrams.push_back(std::move(datagram));
		datagram.clear();
	}
	return datagrams;
}
