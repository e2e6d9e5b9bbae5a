// The secrets of one handshake and its transcript: the TLS 1.0-1.2 master secret, key block
// and Finished (RFC 5246 sections 6.3, 7.4.9, 8.1) and the TLS 1.3 key schedule (RFC 8446
// section 7).

#include "security/tls/tls_key_schedule.h"

#include "security/crypto/const_time.h"
#include "security/pki/x25519.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_record_layer.h"
#include "security/tls/tls_suite.h"

namespace {

const std::string kZeros32(32, '\0');

std::string EmptyHash()
{
	return Sha256Of({});
}

} // namespace

void TLS_KEY_SCHEDULE::Reset()
{
	for(std::string* s : {&master, &handshake, &early, &clientRandom, &serverRandom, &serverFinishedHash})
		WipeString(*s);
	RestartTranscript();
}

void TLS_KEY_SCHEDULE::Wipe()
{
	Reset();
	for(std::string* s : {&clientTraffic, &serverTraffic, &keyShare})
		WipeString(*s);
}

void TLS_KEY_SCHEDULE::RestartTranscript()
{
	Md5Init(md5_);
	Sha1Init(sha1_);
	Sha256Init(sha256_);
}

void TLS_KEY_SCHEDULE::UpdateTranscript(std::uint32_t version, std::span<const std::uint8_t> message)
{
	auto n = std::uint32_t(message.size());
	bool sha256 = version == 0 || IsTls12Version(version) || IsTls13Version(version);
	bool old = version == 0 || version == kTls10 || version == kTls11 || version == kDtls10;
	if(sha256)
		Sha256Update(sha256_, message.data(), n);
	if(old) {
		Md5Update(md5_, message.data(), n);
		Sha1Update(sha1_, message.data(), n);
	}
}

std::string TLS_KEY_SCHEDULE::TranscriptHash() const
{
	SHA256_STATE copy = sha256_;
	std::uint8_t d[kSha256Len];
	Sha256Final(copy, d);
	return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

// The signed content of RFC 8446 section 4.4.3.
std::string TLS_KEY_SCHEDULE::CertificateVerifyContent(bool serverSigns) const
{
	std::string content(64, ' ');
	content += serverSigns ? "TLS 1.3, server CertificateVerify" : "TLS 1.3, client CertificateVerify";
	content += '\0';
	content += TranscriptHash();
	return content;
}

void TLS_KEY_SCHEDULE::ComputeMasterSecret(std::uint32_t version, std::string_view premaster)
{
	master = TlsPrf(version, 48, premaster, "master secret", clientRandom + serverRandom);
}

// The key block (RFC 5246 section 6.3): client MAC key, server MAC key, client key, server
// key, client IV, server IV. The own keys protect what this side writes.
void TLS_KEY_SCHEDULE::ExpandKeys(std::uint32_t version, std::uint32_t suite, bool server,
                                  TLS_RECORD_LAYER& records) const
{
	bool gcm = IsGcmSuite(suite);
	bool ccm = IsCcmSuite(suite);
	std::size_t macLen = gcm || ccm ? 0 : GetHashBits(suite) / 8;
	std::size_t ivLen = gcm || ccm ? 4 : 16;
	std::size_t keyLen = GetKeyBits(suite) / 8;
	std::string block =
	    TlsPrf(version, 2 * (macLen + keyLen + ivLen), master, "key expansion", serverRandom + clientRandom);
	if(block.size() != 2 * (macLen + keyLen + ivLen) || keyLen == 0)
		return;
	std::size_t at = 0;
	auto take = [&](std::size_t n) {
		std::string s = block.substr(at, n);
		at += n;
		return s;
	};
	std::string clientMac = take(macLen), serverMac = take(macLen);
	std::string clientKey = take(keyLen), serverKey = take(keyLen);
	std::string clientIv = take(ivLen), serverIv = take(ivLen);
	SecureWipe(block.data(), block.size());
	TLS_PROTECTION kind = gcm ? TLS_PROTECTION::AEAD_GCM : ccm ? TLS_PROTECTION::AEAD_CCM : TLS_PROTECTION::CBC_HMAC;
	std::uint32_t tag = GetTagLength(suite);
	bool ok;
	if(server)
		ok = records.WriteKeys().Install(kind, serverKey, serverIv, serverMac, tag) &&
		     records.ReadKeys().Install(kind, clientKey, clientIv, clientMac, tag);
	else
		ok = records.WriteKeys().Install(kind, clientKey, clientIv, clientMac, tag) &&
		     records.ReadKeys().Install(kind, serverKey, serverIv, serverMac, tag);
	for(std::string* s : {&clientMac, &serverMac, &clientKey, &serverKey, &clientIv, &serverIv})
		SecureWipe(s->data(), s->size());
	(void)ok;
}

// The digest of the handshake so far: SHA-256 from TLS 1.2 on, MD5 followed by SHA-1
// before (RFC 2246 sections 7.4.8 and 7.4.9).
std::string TLS_KEY_SCHEDULE::HandshakeDigest(std::uint32_t version) const
{
	if(IsTls12Version(version) || IsTls13Version(version))
		return TranscriptHash();
	MD5_STATE md5 = md5_;
	SHA1_STATE sha1 = sha1_;
	std::uint8_t d[kMd5Len + kSha1Len];
	Md5Final(md5, d);
	Sha1Final(sha1, d + kMd5Len);
	return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

// verify_data of RFC 5246 section 7.4.9 or RFC 2246 section 7.4.9.
std::string TLS_KEY_SCHEDULE::Finished12(std::uint32_t version, bool client) const
{
	return TlsPrf(version, 12, master, client ? "client finished" : "server finished", HandshakeDigest(version));
}

// RFC 8446 section 7.1. The early secret comes from the whole PSK (or zeros); a call
// without a PSK keeps an early secret already made from one in the same hello.
void TLS_KEY_SCHEDULE::ExtractSecrets(const std::string* dhSecret, const std::string* psk)
{
	if(psk)
		early = HkdfExtract(kZeros32, *psk);
	else if(early.empty())
		early = HkdfExtract(kZeros32, kZeros32);
	if(!dhSecret)
		return;
	std::string derived = HkdfExpandLabel(early, "derived", EmptyHash(), 32);
	handshake = HkdfExtract(derived, *dhSecret);
	std::string derived2 = HkdfExpandLabel(handshake, "derived", EmptyHash(), 32);
	master = HkdfExtract(derived2, kZeros32);
}

// A traffic secret of RFC 8446 section 7.1 and its keys (section 7.3) installed for one
// direction. The secret is kept as the client's or the server's traffic secret.
void TLS_KEY_SCHEDULE::SetTrafficKeys(TLS_RECORD_LAYER& records, bool server, std::string_view baseSecret,
                                      std::string_view label, bool write, const std::string* transcriptHash)
{
	std::string hash = transcriptHash ? *transcriptHash : TranscriptHash();
	std::string secret = HkdfExpandLabel(baseSecret, label, hash, 32);
	bool serverSide = write == server;
	(serverSide ? serverTraffic : clientTraffic) = secret;
	std::string key = HkdfExpandLabel(secret, "key", {}, 16);
	std::string iv = HkdfExpandLabel(secret, "iv", {}, 12);
	TLS_RECORD_KEYS& keys = write ? records.WriteKeys() : records.ReadKeys();
	(void)keys.Install(TLS_PROTECTION::TLS13_GCM, key, iv, {}, 16);
	SecureWipe(key.data(), key.size());
	SecureWipe(secret.data(), secret.size());
	records.InstallTraffic(write);
}

// Finished of RFC 8446 section 4.4.4.
std::string TLS_KEY_SCHEDULE::Finished13(std::string_view trafficSecret, std::string_view hash)
{
	std::string finishedKey = HkdfExpandLabel(trafficSecret, "finished", {}, 32);
	std::string mac = HmacSha256Of(finishedKey, hash);
	SecureWipe(finishedKey.data(), finishedKey.size());
	return mac;
}

// The x25519 agreement of RFC 8446 section 7.4.2 with the own key share, then the key
// schedule with it (and the PSK, when one was accepted). False for an all-zero secret.
bool TLS_KEY_SCHEDULE::AgreeKeyShare(std::string_view peerShare, const std::string* psk)
{
	std::uint8_t shared[32];
	if(peerShare.size() != 32 || keyShare.size() != 32 ||
	   !X25519(shared, reinterpret_cast<const std::uint8_t*>(keyShare.data()),
	           reinterpret_cast<const std::uint8_t*>(peerShare.data()))) {
		SecureWipe(shared, sizeof shared);
		return false;
	}
	std::string dh(reinterpret_cast<const char*>(shared), 32);
	SecureWipe(shared, sizeof shared);
	ExtractSecrets(&dh, psk);
	SecureWipe(dh.data(), dh.size());
	return true;
}
