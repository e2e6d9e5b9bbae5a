/*
 * Cuts handshake fragments off the front of a record and joins them into one message.
 * ReadDtlsFragment checks the bounds that the copy in Add relies on, so fragments have to pass
 * through it first.
 */
#include "security/tls/dtls_reassembly.h"

#include <cstring>
#include <utility>

#include "security/tls/tls_wire.h"

bool ReadDtlsFragment(std::span<const std::uint8_t>& rest, std::uint32_t maxLength, DTLS_FRAGMENT& out)
{
	if(rest.size() < 12)
		return false;
	const std::uint8_t* h = rest.data();
	out.type = h[0];
	out.length = std::uint32_t(GetBe(h + 1, 3));
	out.seq = std::uint32_t(GetBe(h + 4, 2));
	out.offset = std::uint32_t(GetBe(h + 6, 3));
	std::uint32_t fragLen = std::uint32_t(GetBe(h + 9, 3));
	// With length 140, offset 100 and 50 bytes of data the end would be 150, so the fragment is
	// refused and rest does not move.
	if(fragLen > rest.size() - 12 || std::uint64_t(out.offset) + fragLen > out.length || out.length > maxLength)
		return false;
	out.data = rest.subspan(12, fragLen);
	rest = rest.subspan(12 + fragLen);
	return true;
}

bool DTLS_REASSEMBLY::Add(const DTLS_FRAGMENT& f)
{
	if(message_.size() != 12 + f.length || std::uint8_t(message_[0]) != f.type) {
		message_.assign(12 + f.length, '\0');
		message_[0] = char(f.type);
		message_[1] = char(f.length >> 16);
		message_[2] = char(f.length >> 8);
		message_[3] = char(f.length);
		message_[4] = char(f.seq >> 8);
		message_[5] = char(f.seq);
		message_[9] = message_[1];
		message_[10] = message_[2];
		message_[11] = message_[3];
		coverage_.assign(f.length, false);
		covered_ = 0;
	}
	if(!f.data.empty())
		std::memcpy(message_.data() + 12 + f.offset, f.data.data(), f.data.size());
	// Each byte counts once: in a 10-byte message, bytes 0-5 add 6 and then bytes 4-9 add only 4.
	for(std::uint32_t i = f.offset; i < f.offset + f.data.size(); i++)
		if(!coverage_[i]) {
			coverage_[i] = true;
			covered_++;
		}
	// A message with an empty body is whole at once, as 0 >= 0.
	return covered_ >= f.length;
}

std::string DTLS_REASSEMBLY::Take()
{
	std::string message = std::move(message_);
	Clear();
	return message;
}

void DTLS_REASSEMBLY::Clear()
{
	message_.clear();
	coverage_.clear();
}
