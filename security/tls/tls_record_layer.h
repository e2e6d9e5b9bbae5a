#pragma once

// TLS_RECORD_LAYER: the record state of one TLS or DTLS connection, both directions: record
// headers, sequence numbers and DTLS epochs, the DTLS replay window (RFC 6347 section
// 4.1.2.6), and the protection of records under the installed keys (tls_protection.cpp).
// It knows no transport: it seals records into a buffer and opens received ones in place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct TLS_RECORD_KEYS;

// Record content types (RFC 5246 section 6.2.1).
enum TLS_CONTENT : std::uint8_t {
	TLS_CONTENT_NONE = 0, // the inner type of a TLS 1.3 record of padding alone
	TLS_CONTENT_CHANGE_CIPHER = 20,
	TLS_CONTENT_ALERT = 21,
	TLS_CONTENT_HANDSHAKE = 22,
	TLS_CONTENT_APPLICATION = 23,
	TLS_CONTENT_HEARTBEAT = 24,
};

// What opening a received record found.
enum class TLS_OPEN {
	PLAIN,       // authenticated (or unprotected): the plaintext is in the record
	FORGED,      // did not authenticate or is malformed
	OTHER_EPOCH, // DTLS: not of the current read epoch, or a replay
};

struct TLS_OPENED {
	TLS_OPEN status = TLS_OPEN::FORGED;
	int type = 0;         // the (inner) content type
	std::size_t at = 0;   // where the plaintext starts in the record
	std::size_t size = 0; // its length
};

class TLS_RECORD_LAYER {
public:
	TLS_RECORD_LAYER();
	TLS_RECORD_LAYER(const TLS_RECORD_LAYER&) = delete;
	TLS_RECORD_LAYER& operator=(const TLS_RECORD_LAYER&) = delete;
	~TLS_RECORD_LAYER();

	// Reset: no protection, keys wiped, every sequence number, epoch and the window at 0.
	void Reset(bool datagram, std::uint32_t version);
	// PreviousEpochHandshake: the DTLS record whose header is at `header` is a handshake
	// record of the read epoch before the current one.
	[[nodiscard]] bool PreviousEpochHandshake(const std::uint8_t* header) const;
	// HeaderLength: 5, or 13 under DTLS.
	[[nodiscard]] std::size_t HeaderLength() const { return dtls ? 13 : 5; }
	// Seal: one record (protected when write protection is on) appended to `out`; its
	// sequence number is used up.
	void Seal(std::string& out, int contentType, std::string_view body);
	// SealInEpochZero: as Seal, for a record of a DTLS flight sent before our
	// ChangeCipherSpec: unprotected, under epoch 0's own next sequence number.
	void SealInEpochZero(std::string& out, int contentType, std::string_view body);
	// Open: the received record (header and body) in place. A DTLS record moves the replay
	// window only once it authenticated.
	[[nodiscard]] TLS_OPENED Open(std::span<std::uint8_t> record);

	// StartWriteEpoch / StartReadEpoch: a ChangeCipherSpec went out or came in; from now on
	// that direction is protected (DTLS: under the next epoch).
	void StartWriteEpoch();
	void StartReadEpoch();
	// InstallTraffic: TLS 1.3 keys of one direction went in: protected from sequence 0.
	void InstallTraffic(bool write);
	TLS_RECORD_KEYS& WriteKeys() { return *writeKeys_; }
	TLS_RECORD_KEYS& ReadKeys() { return *readKeys_; }

	bool dtls = false;
	bool writeProtected = false;
	bool readProtected = false;
	bool etm = false;           // encrypt_then_mac (RFC 7366)
	bool cbcFrontIv = true;     // TLS 1.1 and later: a CBC record starts with a random IV
	std::uint32_t version = 0;  // written into record headers
	std::uint64_t writeSeq = 0; // DTLS: epoch in the top 16 bits
	std::uint64_t readSeq = 0;
	std::uint32_t writeEpoch = 0;
	std::uint32_t readEpoch = 0;

private:
	std::size_t WriteHeader(std::uint8_t* out, int contentType, std::size_t length) const;
	[[nodiscard]] bool CheckDtlsSequence(std::span<const std::uint8_t> record) const;
	void CommitDtlsSequence(std::span<const std::uint8_t> record);

	// ---- protection (tls_protection.cpp) ----
	void Protect(std::string& out, std::size_t headerPos, int contentType, std::string_view plain);
	void ProtectTls13(std::string& out, std::size_t headerPos, int contentType, std::string_view plain);
	void ProtectAead12(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain);
	void ProtectCbcMacThenEncrypt(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain);
	void ProtectCbcEncryptThenMac(std::string& out, std::size_t payloadPos, int contentType, std::string_view plain);
	[[nodiscard]] std::size_t CbcIvLength() const { return cbcFrontIv ? 16 : 0; }
	struct RECORD_IN;
	[[nodiscard]] TLS_OPENED Unprotect(std::span<std::uint8_t> record);
	[[nodiscard]] bool UnprotectTls13(const RECORD_IN& in, TLS_OPENED& out);
	[[nodiscard]] bool UnprotectAead12(const RECORD_IN& in, TLS_OPENED& out);
	[[nodiscard]] bool UnprotectCbcMacThenEncrypt(const RECORD_IN& in, TLS_OPENED& out);
	[[nodiscard]] bool UnprotectCbcEncryptThenMac(const RECORD_IN& in, TLS_OPENED& out);

	std::unique_ptr<TLS_RECORD_KEYS> writeKeys_;
	std::unique_ptr<TLS_RECORD_KEYS> readKeys_;
	std::uint64_t epochZeroSeq_ = 0; // the next sequence number of epoch 0 after the switch to 1
	std::uint64_t replayWindow_ = 0; // bit i: record replayMax_ - i seen
	std::uint64_t replayMax_ = 0;
	bool replaySeen_ = false;
};
