#pragma once

// DTLS_FLIGHT: our last DTLS handshake flight and its retransmission timer (RFC 6347
// section 4.2.4). The whole flight is kept as plaintext, each record with the epoch it was
// sent in, and resent on a timer (1 s doubling to 60 s; after the 60 s wait the handshake
// fails) or when the peer repeats the last message of its previous flight. A resend
// protects every record anew under the next unused sequence number of its epoch, so the
// peer's replay window and MAC checks accept it and no sequence number is used twice.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CLOCK;
class TLS_RECORD_LAYER;

class DTLS_FLIGHT {
public:
	enum class TIMER { IDLE, RESEND, GIVE_UP };

	void Reset();
	// Keep: a record queued under `epoch`; only handshake and ChangeCipherSpec records
	// belong to a flight. A new flight begins with the first record kept after the peer
	// sent a new message.
	void Keep(int contentType, std::uint32_t epoch, std::string_view plain);
	// PeerMessage: the peer sent a new handshake message.
	void PeerMessage() { peerSpokeLast_ = true; }
	// PeerSpokeLast: nothing was kept since the peer's last message.
	[[nodiscard]] bool PeerSpokeLast() const { return peerSpokeLast_; }
	// Drop: the peer has our flight; nothing is left to resend.
	void Drop() { records_.clear(); }
	// Flushed: the queued records went out. The timer starts at its first value, unless the
	// handshake ended with this flight (then nothing follows that could answer it, and the
	// flight is only kept for a while).
	void Flushed(const CLOCK& clock, bool connected);
	// Tick: what the timer asks for now. After the handshake the kept flight is dropped
	// once its time is up.
	[[nodiscard]] TIMER Tick(const CLOCK& clock, bool connected);
	// AnswerDue: the peer repeated (part of) its previous flight. A flight spans several
	// datagrams, so repeats that come close together get one answer.
	[[nodiscard]] bool AnswerDue(const CLOCK& clock);
	// Seal: the kept records protected again for a resend (records of epoch 0 still go out
	// under epoch 0 while the next epoch is the write epoch).
	[[nodiscard]] std::vector<std::string> Seal(TLS_RECORD_LAYER& records) const;
	// Datagrams: records, as many to a datagram as fit a common path MTU (RFC 6347 section
	// 4.1.1). A flight sent as one datagram is lost or delivered as a whole, which spares
	// the peer half-flights.
	[[nodiscard]] static std::vector<std::string> Datagrams(const std::vector<std::string>& records);

private:
	struct RECORD {
		int type;
		std::uint32_t epoch;
		std::string plain;
	};
	std::vector<RECORD> records_;
	bool peerSpokeLast_ = false; // the next record kept starts a new flight
	bool fresh_ = false;         // records were kept since the last flush
	std::int64_t dueMs_ = 0;     // when the flight is resent; 0: the timer is off
	std::int64_t timeoutMs_ = 1000;
	std::int64_t keptUntilMs_ = 0;   // after the handshake: when the kept flight is dropped
	std::int64_t lastAnswerMs_ = -1; // when a repeated peer flight was last answered
};
