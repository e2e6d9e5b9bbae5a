#pragma once

// TLS_MESSAGES: the whole handshake messages in the plaintext of handshake records, in
// order. Over TLS a message may span records and a record may hold several; under DTLS
// fragments are placed by offset (DTLS_REASSEMBLY), only the message with the next expected
// message_seq is put together, and repeats of messages already handled are noted: the peer
// lost our answer to them (RFC 6347 section 4.2.4).

#include <cstdint>
#include <span>
#include <string>

#include "security/tls/dtls_reassembly.h"

class TLS_MESSAGES {
public:
	enum class NEXT { MESSAGE, NONE, TOO_LONG };

	// The largest handshake message accepted (a long certificate chain fits easily).
	static constexpr std::uint32_t kMaxMessage = 1 << 17;

	void Reset();
	// Add: one record's plaintext, of a DTLS record when `dtls`. Under DTLS what a previous record left is dropped: a
	// malformed fragment or a failed message ends its record.
	void Add(std::span<const std::uint8_t> plain, bool dtls);
	// Next: the next whole message, header included. `awaitingHello`: a DTLS server that
	// has not yet taken a ClientHello; after a cookie exchange the hello carries message_seq
	// 1, and the numbers go on from the hello's (RFC 6347 section 4.2.2).
	[[nodiscard]] NEXT Next(std::string& message, bool awaitingHello);
	// PeerRepeated: the record added last ended a message the peer had sent before.
	[[nodiscard]] bool PeerRepeated() const { return repeated_; }

private:
	[[nodiscard]] NEXT NextStreamMessage(std::string& message);

	bool dtls_ = false;
	std::string stream_; // TLS: bytes of messages not yet taken
	std::size_t taken_ = 0;
	std::span<const std::uint8_t> rest_; // DTLS: the fragments of the record not yet read
	DTLS_REASSEMBLY reassembly_;
	std::uint32_t recvSeq_ = 0;
	bool repeated_ = false;
};
