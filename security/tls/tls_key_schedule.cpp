// The secrets of a TLS engine: the TLS 1.0-1.2 master secret, key block and Finished
// (RFC 5246 sections 6.3, 7.4.9, 8.1) and the TLS 1.3 key schedule (RFC 8446 section 7).

#include "security/tls/tls.h"

#include "security/crypto/const_time.h"
#include "security/pki/x25519.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_record_keys.h"
#include "security/tls/tls_suite.h"

namespace {

const std::string kZeros32(32, '\0');

std::string EmptyHash()
{
	return Sha256Of({});
}

} // namespace

void TLS::ComputeMasterSecret(std::string_view premaster)
{
	masterSecret_ = TlsPrf(version_, 48, premaster, "master secret", clientRandom_ + serverRandom_);
}

// The key block (RFC 5246 section 6.3): client MAC key, server MAC key, client key, server
// key, client IV, server IV. The own keys protect what this side writes.
void TLS::ExpandKeys()
{
	bool gcm = IsGcmSuite(suite_);
	bool ccm = IsCcmSuite(suite_);
	std::size_t macLen = gcm || ccm ? 0 : GetHashBits(suite_) / 8;
	std::size_t ivLen = gcm || ccm ? 4 : 16;
	std::size_t keyLen = GetKeyBits(suite_) / 8;
	std::string block =
	    TlsPrf(version_, 2 * (macLen + keyLen + ivLen), masterSecret_, "key expansion", serverRandom_ + clientRandom_);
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
	std::uint32_t tag = GetTagLength(suite_);
	bool ok;
	if(server_)
		ok = rec_.WriteKeys().Install(kind, serverKey, serverIv, serverMac, tag) &&
		     rec_.ReadKeys().Install(kind, clientKey, clientIv, clientMac, tag);
	else
		ok = rec_.WriteKeys().Install(kind, clientKey, clientIv, clientMac, tag) &&
		     rec_.ReadKeys().Install(kind, serverKey, serverIv, serverMac, tag);
	for(std::string* s : {&clientMac, &serverMac, &clientKey, &serverKey, &clientIv, &serverIv})
		SecureWipe(s->data(), s->size());
	(void)ok;
}

// The digest of the handshake so far: SHA-256 from TLS 1.2 on, MD5 followed by SHA-1
// before (RFC 2246 sections 7.4.8 and 7.4.9).
std::string TLS::HandshakeDigest() const
{
	if(IsTls12Version(version_) || IsTls13Version(version_))
		return TranscriptHash();
	MD5_STATE md5 = md5_;
	SHA1_STATE sha1 = sha1_;
	std::uint8_t d[kMd5Len + kSha1Len];
	Md5Final(md5, d);
	Sha1Final(sha1, d + kMd5Len);
	return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

// verify_data of RFC 5246 section 7.4.9 or RFC 2246 section 7.4.9.
std::string TLS::ComputeFinished(bool client) const
{
	return TlsPrf(version_, 12, masterSecret_, client ? "client finished" : "server finished", HandshakeDigest());
}

// RFC 8446 section 7.1. The early secret comes from the whole PSK (or zeros); a call
// without a PSK keeps an early secret already made from one in the same hello.
void TLS::ExtractSecrets(const std::string* dhSecret, const std::string* psk)
{
	if(psk)
		earlySecret_ = HkdfExtract(kZeros32, *psk);
	else if(earlySecret_.empty())
		earlySecret_ = HkdfExtract(kZeros32, kZeros32);
	if(!dhSecret)
		return;
	std::string derived = HkdfExpandLabel(earlySecret_, "derived", EmptyHash(), 32);
	handshakeSecret_ = HkdfExtract(derived, *dhSecret);
	std::string derived2 = HkdfExpandLabel(handshakeSecret_, "derived", EmptyHash(), 32);
	masterSecret_ = HkdfExtract(derived2, kZeros32);
}

// A traffic secret of RFC 8446 section 7.1 and its keys (section 7.3) installed for one
// direction. The secret is kept as the client's or the server's traffic secret.
void TLS::SetTrafficKeys(std::string_view baseSecret, std::string_view label, bool write,
                         const std::string* transcriptHash)
{
	std::string hash = transcriptHash ? *transcriptHash : TranscriptHash();
	std::string secret = HkdfExpandLabel(baseSecret, label, hash, 32);
	bool serverSide = write == server_;
	(serverSide ? serverTrafficSecret_ : clientTrafficSecret_) = secret;
	std::string key = HkdfExpandLabel(secret, "key", {}, 16);
	std::string iv = HkdfExpandLabel(secret, "iv", {}, 12);
	TLS_RECORD_KEYS& keys = write ? rec_.WriteKeys() : rec_.ReadKeys();
	(void)keys.Install(TLS_PROTECTION::TLS13_GCM, key, iv, {}, 16);
	SecureWipe(key.data(), key.size());
	SecureWipe(secret.data(), secret.size());
	rec_.InstallTraffic(write);
}

// Finished of RFC 8446 section 4.4.4.
std::string TLS::Tls13Finished(std::string_view trafficSecret, std::string_view hash) const
{
	std::string finishedKey = HkdfExpandLabel(trafficSecret, "finished", {}, 32);
	std::string mac = HmacSha256Of(finishedKey, hash);
	SecureWipe(finishedKey.data(), finishedKey.size());
	return mac;
}

// The x25519 agreement of RFC 8446 section 7.4.2 with the own key share, then the key
// schedule with it (and the PSK, when one was accepted). False for an all-zero secret.
bool TLS::AgreeKeyShare(std::string_view peerShare, const std::string* psk)
{
	std::uint8_t shared[32];
	if(peerShare.size() != 32 || keyShare_.size() != 32 ||
	   !X25519(shared, reinterpret_cast<const std::uint8_t*>(keyShare_.data()),
	           reinterpret_cast<const std::uint8_t*>(peerShare.data()))) {
		SecureWipe(shared, sizeof shared);
		return false;
	}
	std::string dh(reinterpret_cast<const char*>(shared), 32);
	SecureWipe(shared, sizeof shared);
	keyExchangeDone_ = true;
	ExtractSecrets(&dh, psk);
	SecureWipe(dh.data(), dh.size());
	return true;
}
