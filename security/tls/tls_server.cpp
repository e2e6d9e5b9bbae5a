// The server role of the TLS engine: the checks of a ClientHello, the choice of version
// and then suite, PSK and session acceptance, the TLS 1.2 and TLS 1.3 flights (full and
// resumed), the automatic certificate, the RSA key exchange (RFC 5246 section 7.4.7.1) and
// the tickets the server issues (RFC 8446 section 4.6.1).

#include "security/tls/tls_handshake.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/crypto/random_state.h"
#include "security/pki/certificate.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/pki/x25519.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_client_hello.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_pss.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

// The certificate and key of a server that has none of its own, made once per process. A
// 2048-bit RSA key takes long enough to freeze the thread that makes it, so the first
// server without a certificate starts the work on a thread of its own when it starts, and
// its Certificate message waits for the result only if it is not there yet.
struct AUTO_CERTIFICATE {
	std::once_flag once;
	std::atomic<bool> ready{false}; // set when the work ended
	std::string certificate;
	std::string privateKey;
	// Read only by threads that went through `once`. Declared last so that at exit it is
	// destroyed first, waiting for an unfinished worker before the strings go.
	std::shared_future<void> made;
};

AUTO_CERTIFICATE& AutoCert()
{
	static AUTO_CERTIFICATE a;
	return a;
}

// The time the work was started at, for the certificate's validity: the engine's clock may
// be gone before the worker reads it.
class FIXED_CLOCK : public CLOCK {
public:
	explicit FIXED_CLOCK(std::int64_t unixNow) : now_(unixNow) {}
	std::int64_t UnixNow() const override { return now_; }
	LOCAL_TIME LocalNow() const override { return LocalTimeOf(now_); }
	std::int64_t MonotonicMs() const override { return SystemClock().MonotonicMs(); }

private:
	std::int64_t now_;
};

void MakeAutoCertificate(AUTO_CERTIFICATE& a, std::int64_t unixNow)
{
	FIXED_CLOCK clock(unixNow);
	for(int attempt = 0; attempt < 10; attempt++) {
		RSA_PRIVATE_KEY key;
		if(!RsaGenerateKey(key, 2048, 65537))
			continue;
		CERTIFICATE cert;
		// Signed with SHA-256: peers refuse SHA-1 signatures.
		if(!cert.CreateSelfSigned(key, 730, "Automatically Generated Certificate", true, nullptr, nullptr, clock))
			continue;
		a.certificate = cert.SaveDer();
		a.privateKey = key.SaveDer();
		break;
	}
	a.ready.store(true, std::memory_order_release);
}

// StartAutoCertificate: the first call starts the work; later calls do nothing.
AUTO_CERTIFICATE& StartAutoCertificate(const CLOCK& clock)
{
	AUTO_CERTIFICATE& a = AutoCert();
	std::call_once(a.once, [&] {
		a.made = std::async(std::launch::async, MakeAutoCertificate, std::ref(a), clock.UnixNow()).share();
	});
	return a;
}

// AutoCertificateReady: true once the certificate and key are written (or the work failed);
// until then nothing may read them.
bool AutoCertificateReady()
{
	return AutoCert().ready.load(std::memory_order_acquire);
}

const std::string& NoString()
{
	static const std::string none;
	return none;
}

} // namespace

const std::string& AutoCertificate()
{
	return AutoCertificateReady() ? AutoCert().certificate : NoString();
}

const std::string& AutoPrivateKey()
{
	return AutoCertificateReady() ? AutoCert().privateKey : NoString();
}

TLS_STEP TLS_SERVER_HANDSHAKE::OnClientHello(std::span<const std::uint8_t> msg)
{
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	TLS_CLIENT_HELLO hello;
	if(int alert = ParseClientHello(msg.data() + hl, msg.size() - hl, tls_.dtls_, hello)) {
		tls_.Fail(alert);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_HELLO;
	if(tls_.dtls_)
		sendMsgSeq_ = std::uint32_t(GetBe(msg.data() + 4, 2)); // our messages go on from the hello's number
	ks_.UpdateTranscript(tls_.version_, msg);
	secureRenegotiation_ = hello.secureRenegotiation;
	if(hello.sigAlgsSeen)
		sigAlgsSeen_ = true;
	if(hello.pskNotLast) {
		tls_.Fail(kAlertIllegalParameter); // RFC 8446 section 4.2.11: pre_shared_key comes last
		return TLS_STEP::STOP;
	}
	// The version first, then the suite.
	if(!AcceptClientVersion(hello) || !ChooseServerSuite(hello))
		return TLS_STEP::STOP;
	if(IsTls13Version(tls_.version_)) {
		if(!AcceptTls13KeyShare(hello, msg))
			return TLS_STEP::STOP;
	}
	else
		ResumeTls12Session(hello.sessionId);
	return SendServerFlight() ? TLS_STEP::CONTINUE : TLS_STEP::STOP;
}

bool TLS_SERVER_HANDSHAKE::AcceptClientVersion(const TLS_CLIENT_HELLO& hello)
{
	std::uint32_t version = ChooseServerVersion(hello, tls_.dtls_);
	if(version == 0) {
		tls_.Fail(kAlertProtocolVersion);
		return false;
	}
	if(!hello.cookie.empty() && tls_.rec_.writeSeq == 0) {
		// The cookie was checked before this session existed (the stateless exchange of RFC
		// 6347 section 4.2.1). The HelloVerifyRequest took the first ClientHello's record
		// sequence number; the answer goes on from this ClientHello's, which is later.
		const std::uint8_t* h = tls_.rx_.data() + 5;
		for(int i = 0; i < 6; i++)
			tls_.rec_.writeSeq = tls_.rec_.writeSeq << 8 | h[i];
	}
	clientVersion_ = hello.legacyVersion;
	tls_.version_ = version;
	tls_.rec_.cbcFrontIv = version != kTls10;
	tls_.rec_.version = IsTls13Version(version) ? kTls12 : version;
	tls_.maxVersion_ = tls_.rec_.version;
	ks_.clientRandom = std::string(hello.random);
	return true;
}

// The first offered suite this server speaks at the chosen version (PSK suites only with a
// key to use), null compression, and the scheme of the server's CertificateVerify.
bool TLS_SERVER_HANDSHAKE::ChooseServerSuite(const TLS_CLIENT_HELLO& hello)
{
	bool pskAvailable = tls_.pskLookup_ || !tls_.psk_.empty();
	tls_.suite_ = 0;
	for(std::uint32_t s : hello.suites) {
		if(!IsSupportedSuite(s) || !SuiteFitsVersion(s, tls_.version_))
			continue;
		if(IsPskSuite(s) && !pskAvailable)
			continue;
		tls_.suite_ = s;
		break;
	}
	if(tls_.suite_ == 0 || hello.compression.find('\0') == std::string_view::npos) {
		tls_.Fail(kAlertHandshakeFailure);
		return false;
	}
	const std::vector<std::uint32_t>& sigAlgs = hello.sigAlgs;
	bool pss = std::count(sigAlgs.begin(), sigAlgs.end(), kSigRsaPssRsaeSha256) > 0;
	bool pkcs1 = std::count(sigAlgs.begin(), sigAlgs.end(), kSigRsaPkcs1Sha256) > 0;
	if(IsTls13Version(tls_.version_) && !sigAlgsSeen_) {
		tls_.Fail(kAlertMissingExtension);
		return false;
	}
	if(sigAlgsSeen_ && !pss && !pkcs1) {
		tls_.Fail(kAlertHandshakeFailure);
		return false;
	}
	signatureScheme_ = pss ? kSigRsaPssRsaeSha256 : kSigRsaPkcs1Sha256;
	tls_.rec_.etm =
	    hello.encryptThenMac && !IsGcmSuite(tls_.suite_) && !IsCcmSuite(tls_.suite_) && !IsTls13Version(tls_.version_);
	return true;
}

// TLS 1.3: the x25519 share and, when a ticket of ours is offered with psk_dhe_ke, the
// resumption PSK it names.
bool TLS_SERVER_HANDSHAKE::AcceptTls13KeyShare(const TLS_CLIENT_HELLO& hello, std::span<const std::uint8_t> msg)
{
	// Only x25519 is spoken; without its share the handshake ends here (no
	// HelloRetryRequest), as without RSA-PSS for the CertificateVerify.
	if(hello.x25519Share.size() != 32 || signatureScheme_ != kSigRsaPssRsaeSha256) {
		tls_.Fail(kAlertHandshakeFailure);
		return false;
	}
	tls_.sessionId_ = std::string(hello.sessionId);
	std::string psk;
	if(!hello.pskExtension.empty() && hello.pskDheKe)
		psk = AcceptPskIdentity(hello.pskExtension, msg);
	ks_.keyShare = TlsRandom(32);
	if(!ks_.AgreeKeyShare(hello.x25519Share, psk.empty() ? nullptr : &psk)) {
		tls_.Fail(kAlertIllegalParameter);
		return false;
	}
	SecureWipe(psk.data(), psk.size());
	return true;
}

// TLS 1.2: the cached session the ClientHello's id names, when its suite and version are
// the ones chosen now (RFC 5246 section 7.4.1.2).
void TLS_SERVER_HANDSHAKE::ResumeTls12Session(std::string_view sessionId)
{
	if(!tls_.cache_)
		return;
	auto s = tls_.cache_->FindById(std::string(sessionId), true, tls_.dtls_);
	if(s && s->suite == tls_.suite_ && s->version == tls_.version_) {
		tls_.sessionId_ = s->sessionId;
		ks_.master = s->secret;
		tls_.resumed_ = abbreviated_ = true;
	}
}

// RFC 8446 section 4.2.11: the first identity that names a ticket this server issued, whose
// age fits and whose binder verifies, selects its PSK. Answers the PSK, or empty.
std::string TLS_SERVER_HANDSHAKE::AcceptPskIdentity(std::string_view ext, std::span<const std::uint8_t> hello)
{
	TLS_READER r(ext);
	TLS_READER ids = r.Vector(2);
	std::size_t bindersStart = hello.size() - r.Left();
	TLS_READER binders = r.Vector(2);
	if(!r.Ok() || !r.Empty() || !tls_.cache_)
		return {};
	std::string_view partial(reinterpret_cast<const char*>(hello.data()), bindersStart);
	std::vector<std::string_view> binderList;
	while(binders.Ok() && !binders.Empty())
		binderList.push_back(binders.VectorBytes(1));
	for(std::uint32_t index = 0; ids.Ok() && !ids.Empty(); index++) {
		std::string ticket(ids.VectorBytes(2));
		std::uint32_t obfuscatedAge = ids.U32();
		if(!ids.Ok() || index >= binderList.size())
			return {};
		auto s = tls_.cache_->FindByTicket(ticket, true, tls_.dtls_);
		if(!s || s->suite != tls_.suite_ || s->version != tls_.version_)
			continue;
		std::uint32_t expected = std::uint32_t((NowSeconds() - s->issued) * 1000) + s->ageAdd;
		std::int64_t diff = std::int64_t(std::int32_t(obfuscatedAge - expected));
		if(diff > 300000 || diff < -300000)
			continue;
		std::string binder = TlsPskBinder(s->secret, partial);
		std::string_view got = binderList[index];
		if(got.size() != binder.size() || !CtMemEqual(got.data(), binder.data(), binder.size()))
			return {};
		tls_.cache_->RemoveByTicket(ticket); // each ticket resumes once
		selectedPsk_ = index + 1;
		tls_.resumed_ = true;
		return s->secret;
	}
	return {};
}

std::string TLS_SERVER_HANDSHAKE::BuildServerHello()
{
	std::string b;
	bool tls13 = IsTls13Version(tls_.version_);
	Put16(b, tls13 ? kTls12 : tls_.version_);
	ks_.serverRandom = TlsRandom(32);
	if(!tls13 && !tls_.dtls_) {
		// RFC 8446 section 4.1.3: a TLS 1.3 server that speaks an older version says so.
		std::memcpy(ks_.serverRandom.data() + 24, "DOWNGRD", 7);
		ks_.serverRandom[31] = IsTls12Version(tls_.version_) ? 1 : 0;
	}
	b += ks_.serverRandom;
	PutVector(b, 1, tls_.sessionId_);
	Put16(b, tls_.suite_);
	Put8(b, 0);
	std::string ext;
	if(tls13) {
		std::string selected;
		Put16(selected, kTls13);
		PutExtension(ext, kExtSupportedVersions, selected);
		std::uint8_t pub[32];
		X25519PublicKey(pub, reinterpret_cast<const std::uint8_t*>(ks_.keyShare.data()));
		PutExtension(ext, kExtKeyShare, X25519ShareEntry(std::string_view(reinterpret_cast<const char*>(pub), 32)));
		if(selectedPsk_) {
			std::string sel;
			Put16(sel, selectedPsk_ - 1);
			PutExtension(ext, kExtPreSharedKey, sel);
		}
	}
	else {
		if(tls_.rec_.etm)
			PutExtension(ext, kExtEncryptThenMac, {});
		if(secureRenegotiation_)
			PutExtension(ext, kExtRenegotiationInfo, std::string("\x00", 1)); // RFC 5746: empty, first handshake
	}
	if(!ext.empty())
		PutVector(b, 2, ext);
	return b;
}

bool TLS_SERVER_HANDSHAKE::SendServerFlight()
{
	if(!IsTls13Version(tls_.version_) && !tls_.resumed_)
		tls_.sessionId_ = TlsRandom(32);
	QueueHandshake(TLS_MSG_SERVER_HELLO, BuildServerHello());
	if(IsTls13Version(tls_.version_)) {
		ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.handshake, "s hs traffic", true, nullptr);
		ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.handshake, "c hs traffic", false, nullptr);
		std::string flight = HandshakeMessage(TLS_MSG_ENCRYPTED_EXTENSIONS, std::string("\x00\x00", 2));
		if(!tls_.resumed_) {
			std::string cert = BuildCertificate(true, {});
			if(cert.empty()) {
				tls_.Fail(kAlertInternalError);
				return false;
			}
			flight += HandshakeMessage(TLS_MSG_CERTIFICATE, cert);
			std::string cv = BuildCertificateVerify();
			if(cv.empty()) {
				tls_.Fail(kAlertInternalError);
				return false;
			}
			flight += HandshakeMessage(TLS_MSG_CERTIFICATE_VERIFY, cv);
		}
		flight +=
		    HandshakeMessage(TLS_MSG_FINISHED, TLS_KEY_SCHEDULE::Finished13(ks_.serverTraffic, ks_.TranscriptHash()));
		if(!tls_.QueueRecord(TLS_CONTENT_HANDSHAKE, flight))
			return false;
		ks_.serverFinishedHash = ks_.TranscriptHash();
		// The client's handshake secret stays: its Finished is checked with it.
		ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.master, "s ap traffic", true, &ks_.serverFinishedHash);
		Expect({TLS_MSG_FINISHED});
		return true;
	}
	if(tls_.resumed_) {
		ks_.ExpandKeys(tls_.version_, tls_.suite_, tls_.server_, tls_.rec_);
		if(!QueueChangeCipherSpec() || !QueueFinished())
			return false;
		ccsExpected_ = true;
		tls_.expect_ = 0;
		return true;
	}
	if(!IsPskSuite(tls_.suite_)) {
		std::string cert = BuildCertificate(true, {});
		if(cert.empty()) {
			tls_.Fail(kAlertInternalError);
			return false;
		}
		QueueHandshake(TLS_MSG_CERTIFICATE, cert);
	}
	QueueHandshake(TLS_MSG_SERVER_HELLO_DONE, {});
	Expect({TLS_MSG_CLIENT_KEY_EXCHANGE});
	return true;
}

const std::string& TLS_HANDSHAKE::OwnCertificate(bool allowGenerate)
{
	const std::string* own = tls_.GetCertificate();
	if(own && !own->empty())
		return *own;
	if(allowGenerate)
		StartAutoCertificate(*tls_.clock_).made.wait();
	return AutoCertificate();
}

const std::string& TLS_HANDSHAKE::OwnPrivateKey()
{
	const std::string* own = tls_.GetPrivateKey();
	if(own && !own->empty())
		return *own;
	return AutoPrivateKey();
}

std::string TLS_SERVER_HANDSHAKE::BuildCertificate(bool allowGenerate, std::string_view context)
{
	const std::string& own = OwnCertificate(allowGenerate);
	if(own.empty())
		return {};
	return CertificateBody(own, context);
}

std::string TLS_HANDSHAKE::CertificateBody(const std::string& own, std::string_view context)
{
	bool tls13 = IsTls13Version(tls_.version_);
	std::string list;
	auto add = [&](const std::string& der) {
		PutVector(list, 3, der);
		if(tls13)
			Put16(list, 0);
	};
	if(!own.empty()) {
		add(own);
		if(const std::vector<std::string>* chain = tls_.GetCertificateChain())
			for(const std::string& c : *chain)
				add(c);
	}
	std::string body;
	if(tls13)
		PutVector(body, 1, context);
	PutVector(body, 3, list);
	return body;
}

std::string TLS_SERVER_HANDSHAKE::BuildCertificateVerify()
{
	return SignCertificateVerify(OwnPrivateKey(), kSigRsaPssRsaeSha256);
}

TLS_STEP TLS_SERVER_HANDSHAKE::OnClientKeyExchange(std::span<const std::uint8_t> msg)
{
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	TLS_READER r(msg.subspan(hl));
	std::string_view payload = r.VectorBytes(2);
	if(!r.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_KEY_EXCHANGE;
	ks_.UpdateTranscript(tls_.version_, msg);
	std::string premaster;
	if(IsPskSuite(tls_.suite_)) {
		std::string key;
		if(tls_.pskLookup_)
			key = tls_.pskLookup_(tls_.pskLookupContext_, payload);
		else if(tls_.pskIdentity_.empty() || payload == tls_.pskIdentity_)
			key = tls_.psk_;
		if(key.empty()) {
			tls_.Fail(kAlertUnknownPskIdentity); // unknown_psk_identity (RFC 4279 section 2)
			return TLS_STEP::STOP;
		}
		Put16(premaster, std::uint32_t(key.size()));
		premaster.append(key.size(), '\0');
		PutVector(premaster, 2, key);
		SecureWipe(key.data(), key.size());
	}
	else
		premaster = DecryptPremaster(payload);
	ks_.ComputeMasterSecret(tls_.version_, premaster);
	SecureWipe(premaster.data(), premaster.size());
	ks_.ExpandKeys(tls_.version_, tls_.suite_, tls_.server_, tls_.rec_);
	ccsExpected_ = true;
	tls_.expect_ = 0;
	return TLS_STEP::CONTINUE;
}

// RFC 5246 section 7.4.7.1: whatever goes wrong (padding, length, version), the handshake
// goes on with a random premaster, chosen without a branch, and fails at the Finished like
// any other wrong key. The private operation is blinded (RsaPrivateOp).
std::string TLS_SERVER_HANDSHAKE::DecryptPremaster(std::string_view encrypted)
{
	std::string fake = TlsRandom(48);
	RSA_PRIVATE_KEY key;
	if(!key.Load(OwnPrivateKey(), nullptr))
		return fake;
	std::size_t k = key.ModulusBytes();
	std::string m;
	if(encrypted.size() == k && k >= 48 + 11)
		m = RsaPrivateOp(key, encrypted);
	std::uint32_t good = CtEq(std::uint32_t(m.size()), std::uint32_t(k)) & CtLt(58, std::uint32_t(k));
	if(m.size() != k || k < 59)
		m.assign(std::max<std::size_t>(k, 59), '\0');
	const auto* b = reinterpret_cast<const std::uint8_t*>(m.data());
	std::size_t sep = m.size() - 49;
	good &= CtIsZero(b[0]) & CtEq(b[1], 2) & CtIsZero(b[sep]);
	for(std::size_t i = 2; i < sep; i++)
		good &= ~CtIsZero(b[i]);
	good &= CtEq(b[sep + 1], clientVersion_ >> 8) & CtEq(b[sep + 2], clientVersion_ & 0xff);
	std::string premaster(48, '\0');
	for(std::size_t i = 0; i < 48; i++)
		premaster[i] = char(CtSelect(good, b[sep + 1 + i], std::uint8_t(fake[i])));
	SecureWipe(m.data(), m.size());
	SecureWipe(fake.data(), fake.size());
	return premaster;
}

// The client's TLS 1.3 Finished has verified: application keys for reading, the
// resumption secret, and one ticket.
TLS_STEP TLS_SERVER_HANDSHAKE::PeerFinished13()
{
	ks_.SetTrafficKeys(tls_.rec_, tls_.server_, ks_.master, "c ap traffic", false, &ks_.serverFinishedHash);
	tls_.resumptionSecret_ = HkdfExpandLabel(ks_.master, "res master", ks_.TranscriptHash(), 32);
	if(!SendNewSessionTicket())
		return TLS_STEP::STOP;
	tls_.expect_ = 0;
	Connected();
	return TLS_STEP::STOP;
}

bool TLS_SERVER_HANDSHAKE::SendNewSessionTicket()
{
	std::string nonce = TlsRandom(8);
	std::string ticket = TlsRandom(16);
	std::uint32_t ageAdd = std::uint32_t(RandomNext(RandomState));
	constexpr std::uint32_t kTicketLifetime = 7200;
	if(tls_.cache_) {
		TLS_SESSION s = TicketSession(tls_, ticket, nonce, ageAdd);
		s.server = true;
		tls_.cache_->Store(std::move(s), kTicketLifetime);
	}
	std::string body;
	Put32(body, kTicketLifetime);
	Put32(body, ageAdd);
	PutVector(body, 1, nonce);
	PutVector(body, 2, ticket);
	Put16(body, 0);
	std::string msg = MessageHeader(TLS_MSG_NEW_SESSION_TICKET, body.size(), 0);
	msg += body;
	return tls_.QueueRecord(TLS_CONTENT_HANDSHAKE, msg);
}

void TLS_SERVER_HANDSHAKE::StoreSession12()
{
	if(!tls_.cache_ || tls_.sessionId_.empty())
		return;
	TLS_SESSION s = Session12();
	s.server = true;
	tls_.cache_->Store(std::move(s), 0);
}

TLS_STEP TLS_SERVER_HANDSHAKE::Handle(std::uint8_t type, std::span<const std::uint8_t> msg)
{
	switch(type) {
	case TLS_MSG_CLIENT_HELLO: return OnClientHello(msg);
	case TLS_MSG_CLIENT_KEY_EXCHANGE: return OnClientKeyExchange(msg);
	case TLS_MSG_FINISHED: return OnFinished(msg);
	default: break;
	}
	tls_.Fail(kAlertUnexpectedMessage);
	return TLS_STEP::STOP;
}
