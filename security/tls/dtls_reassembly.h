#pragma once

// DTLS_REASSEMBLY: the fragments of one DTLS handshake message put together (RFC 6347
// section 4.2.3). Fragments are placed by offset, may overlap and come in any order; the
// message is whole once every byte was covered. The whole message carries the 12-byte
// handshake header of an unfragmented message.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One fragment's header (RFC 6347 section 4.2.2).
struct DTLS_FRAGMENT {
	std::uint8_t type = 0;
	std::uint32_t length = 0; // of the whole message
	std::uint32_t seq = 0;    // message_seq
	std::uint32_t offset = 0;
	std::span<const std::uint8_t> data;

	[[nodiscard]] bool IsLast() const { return std::uint64_t(offset) + data.size() == length; }
};

// ReadDtlsFragment: the fragment at the front of `rest`, which moves past it. False for a
// fragment that does not fit the record or its message, or a message longer than `maxLength`.
[[nodiscard]] bool ReadDtlsFragment(std::span<const std::uint8_t>& rest, std::uint32_t maxLength, DTLS_FRAGMENT& out);

class DTLS_REASSEMBLY {
public:
	// Add: places a fragment of the message under way; a fragment of another type or length
	// starts a new message. True when the message is whole (Take gives it).
	[[nodiscard]] bool Add(const DTLS_FRAGMENT& fragment);
	// Take: the whole message, header included; the reassembly is empty afterwards.
	[[nodiscard]] std::string Take();
	[[nodiscard]] bool Empty() const { return message_.empty(); }
	void Clear();

private:
	std::string message_;
	std::vector<bool> coverage_;
	std::uint32_t covered_ = 0;
};
