#pragma once

// TLS_KEY_SCHEDULE: the secrets of one handshake and its transcript: the randoms, the x25519
// key, the TLS 1.0-1.2 master secret, key block and Finished (RFC 5246 sections 6.3, 7.4.9,
// 8.1) and the TLS 1.3 key schedule (RFC 8446 section 7). The engine wipes it once the
// connection is up; nothing of it is needed afterwards.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "security/crypto/md5.h"
#include "security/crypto/sha1.h"
#include "security/crypto/sha256.h"

class TLS_RECORD_LAYER;

class TLS_KEY_SCHEDULE {
public:
	TLS_KEY_SCHEDULE() { RestartTranscript(); }
	TLS_KEY_SCHEDULE(const TLS_KEY_SCHEDULE&) = delete;
	TLS_KEY_SCHEDULE& operator=(const TLS_KEY_SCHEDULE&) = delete;
	~TLS_KEY_SCHEDULE() { Wipe(); }

	// Reset: a new handshake: secrets, randoms and transcript start again (the x25519 key
	// and the traffic secrets are made anew where they are used).
	void Reset();
	// Wipe: every secret zeroed and the transcript restarted.
	void Wipe();

	// ---- transcript ----
	void RestartTranscript();
	// UpdateTranscript: the digests `version` uses (all of them while it is 0).
	void UpdateTranscript(std::uint32_t version, std::span<const std::uint8_t> message);
	[[nodiscard]] std::string TranscriptHash() const;
	// HandshakeDigest: SHA-256 from TLS 1.2 on, MD5 followed by SHA-1 before.
	[[nodiscard]] std::string HandshakeDigest(std::uint32_t version) const;
	// CertificateVerifyContent: the signed content of RFC 8446 section 4.4.3.
	[[nodiscard]] std::string CertificateVerifyContent(bool serverSigns) const;

	// ---- TLS 1.0-1.2 ----
	void ComputeMasterSecret(std::uint32_t version, std::string_view premaster);
	// ExpandKeys: the key block of `suite`, installed into both directions of `records`.
	void ExpandKeys(std::uint32_t version, std::uint32_t suite, bool server, TLS_RECORD_LAYER& records) const;
	// Finished12: verify_data of the client or the server.
	[[nodiscard]] std::string Finished12(std::uint32_t version, bool client) const;

	// ---- TLS 1.3 ----
	// ExtractSecrets: the early secret from the PSK (or zeros; a call without one keeps an
	// early secret made from one in the same hello), then with a DH secret the handshake
	// and master secrets.
	void ExtractSecrets(const std::string* dhSecret, const std::string* psk);
	// AgreeKeyShare: x25519 with the own key, then ExtractSecrets; false for a share that is
	// not 32 bytes or an all-zero secret.
	[[nodiscard]] bool AgreeKeyShare(std::string_view peerShare, const std::string* psk);
	// SetTrafficKeys: the traffic secret of `label` over the transcript (or the hash given),
	// kept as the client's or the server's, and its keys installed for one direction.
	void SetTrafficKeys(TLS_RECORD_LAYER& records, bool server, std::string_view baseSecret, std::string_view label,
	                    bool write, const std::string* transcriptHash);
	// Finished13: the Finished of RFC 8446 section 4.4.4 under `trafficSecret`.
	[[nodiscard]] static std::string Finished13(std::string_view trafficSecret, std::string_view hash);

	std::string master;
	std::string handshake;
	std::string early;
	std::string clientRandom;
	std::string serverRandom;
	std::string clientTraffic;
	std::string serverTraffic;
	std::string keyShare; // x25519 private key (32 bytes)
	std::string serverFinishedHash;

private:
	MD5_STATE md5_;
	SHA1_STATE sha1_;
	SHA256_STATE sha256_;
};
