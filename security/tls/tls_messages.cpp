#include "security/tls/tls_messages.h"

#include "security/tls/tls_wire.h"

namespace {

constexpr std::uint8_t kClientHello = 1;

} // namespace

void TLS_MESSAGES::Reset()
{
	stream_.clear();
	taken_ = 0;
	rest_ = {};
	reassembly_.Clear();
	recvSeq_ = 0;
	repeated_ = false;
}

void TLS_MESSAGES::Add(std::span<const std::uint8_t> plain, bool dtls)
{
	dtls_ = dtls;
	if(dtls_) {
		rest_ = plain;
		repeated_ = false;
		return;
	}
	stream_.erase(0, taken_);
	taken_ = 0;
	stream_.append(reinterpret_cast<const char*>(plain.data()), plain.size());
}

TLS_MESSAGES::NEXT TLS_MESSAGES::Next(std::string& message, bool awaitingHello)
{
	if(!dtls_)
		return NextStreamMessage(message);
	DTLS_FRAGMENT f;
	// A malformed fragment ends the record, which is dropped (RFC 6347 section 4.1.2.7).
	while(!rest_.empty() && ReadDtlsFragment(rest_, kMaxMessage, f)) {
		if(awaitingHello && f.type == kClientHello && reassembly_.Empty())
			recvSeq_ = f.seq;
		if(f.seq != recvSeq_) {
			// A peer repeating its previous flight has lost ours; it is answered when the
			// end of a repeated message comes.
			repeated_ = repeated_ || (f.seq < recvSeq_ && f.IsLast());
			continue; // a retransmission or a message from the future
		}
		if(!reassembly_.Add(f))
			continue;
		message = reassembly_.Take();
		recvSeq_++;
		return NEXT::MESSAGE;
	}
	rest_ = {};
	return NEXT::NONE;
}

TLS_MESSAGES::NEXT TLS_MESSAGES::NextStreamMessage(std::string& message)
{
	if(stream_.size() - taken_ < 4)
		return NEXT::NONE;
	const auto* m = reinterpret_cast<const std::uint8_t*>(stream_.data()) + taken_;
	auto length = std::uint32_t(GetBe(m + 1, 3));
	if(length > kMaxMessage)
		return NEXT::TOO_LONG;
	if(stream_.size() - taken_ < 4 + length)
		return NEXT::NONE;
	message.assign(reinterpret_cast<const char*>(m), 4 + length);
	taken_ += 4 + length;
	return NEXT::MESSAGE;
}
