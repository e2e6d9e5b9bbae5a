// The server role of the TLS engine: the checks of a ClientHello, the choice of version
// and then suite, PSK and session acceptance, the TLS 1.2 and TLS 1.3 flights (full and
// resumed), the automatic certificate, the RSA key exchange (RFC 5246 section 7.4.7.1) and
// the tickets the server issues (RFC 8446 section 4.6.1).

#include "security/tls/tls.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>

#include "base/clock.h"
#include "security/pki/certificate.h"
#include "security/crypto/const_time.h"
#include "security/crypto/random_state.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_pss.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"
#include "security/pki/x25519.h"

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

void TLS::PrepareAutoCertificate()
{
	const std::string* own = GetCertificate();
	if(!own || own->empty())
		StartAutoCertificate(*clock_);
}

int TLS::OnClientHello(const std::uint8_t* msg, std::size_t length)
{
	std::size_t hl = dtls_ ? 12 : 4;
	TLS_READER r(msg + hl, length - hl);
	std::uint32_t legacy = r.U16();
	std::string_view random = r.Bytes(32);
	std::string_view sid = r.VectorBytes(1);
	std::string_view cookie = dtls_ ? r.VectorBytes(1) : std::string_view();
	TLS_READER suites = r.Vector(2);
	std::string_view compression = r.VectorBytes(1);
	TLS_READER exts = r.Empty() ? TLS_READER(nullptr, 0) : r.Vector(2);
	if(!r.Ok() || !r.Empty() || sid.size() > 32 || suites.Left() % 2 != 0) {
		Fail(50);
		return 0;
	}
	state_ = TLS_STATE_HELLO;
	UpdateTranscript(msg, length);

	std::vector<std::uint32_t> versions, sigAlgs, offered;
	std::string_view share, pskExt;
	bool pskDheKe = false, etmOffered = false;
	bool lastWasPsk = false, pskNotLast = false;
	secureRenegotiation_ = false;
	while(suites.Left() >= 2) {
		std::uint32_t s = suites.U16();
		offered.push_back(s);
		if(s == 0x00FF)
			secureRenegotiation_ = true; // RFC 5746 section 3.3
	}
	while(!exts.Empty()) {
		std::uint32_t type = exts.U16();
		TLS_READER data = exts.Vector(2);
		if(!exts.Ok()) {
			Fail(50);
			return 0;
		}
		pskNotLast = pskNotLast || lastWasPsk;
		lastWasPsk = false;
		switch(type) {
		case 43: {
			TLS_READER list = data.Vector(1);
			while(list.Left() >= 2)
				versions.push_back(list.U16());
			break;
		}
		case 13: {
			sigAlgsSeen_ = true;
			TLS_READER list = data.Vector(2);
			while(list.Left() >= 2)
				sigAlgs.push_back(list.U16());
			break;
		}
		case 51: {
			TLS_READER list = data.Vector(2);
			while(list.Ok() && !list.Empty()) {
				std::uint32_t group = list.U16();
				std::string_view key = list.VectorBytes(2);
				if(group == 0x001D && key.size() == 32 && share.empty())
					share = key;
			}
			break;
		}
		case 45: {
			std::string_view modes = data.VectorBytes(1);
			pskDheKe = modes.find('\x01') != std::string_view::npos;
			break;
		}
		case 41:
			pskExt = data.Bytes(data.Left());
			lastWasPsk = true;
			break;
		case 22: etmOffered = true; break;
		case 0xff01: secureRenegotiation_ = true; break;
		default: break;
		}
	}
	if(pskNotLast) {
		Fail(47); // RFC 8446 section 4.2.11: pre_shared_key comes last
		return 0;
	}

	// The version first (RFC 8446 section 4.2.1, RFC 5246 appendix E.1), then the suite.
	std::uint32_t version = 0;
	if(dtls_) {
		if(legacy < kDtls13 || legacy > kDtls10) {
			Fail(70);
			return 0;
		}
		if(!versions.empty())
			version = std::count(versions.begin(), versions.end(), kDtls12)   ? kDtls12
			          : std::count(versions.begin(), versions.end(), kDtls10) ? kDtls10
			                                                                  : 0;
		else
			version = legacy == kDtls10 ? kDtls10 : kDtls12;
	}
	else {
		if(legacy <= 0x0300 || (legacy >> 8) != 3) {
			Fail(70);
			return 0;
		}
		if(!versions.empty()) {
			for(std::uint32_t v : versions)
				if(v >= kTls10 && v <= kTls13 && v > version)
					version = v;
		}
		else
			version = std::min(legacy, kTls12);
	}
	if(version == 0) {
		Fail(70);
		return 0;
	}
	if(!cookie.empty() && writeSeq_ == 0) {
		// The cookie was checked before this session existed (the stateless exchange of RFC
		// 6347 section 4.2.1). The HelloVerifyRequest took the first ClientHello's record
		// sequence number; the answer goes on from this ClientHello's, which is later.
		const std::uint8_t* h = rx_.data() + 5;
		for(int i = 0; i < 6; i++)
			writeSeq_ = writeSeq_ << 8 | h[i];
	}
	clientVersion_ = legacy;
	version_ = version;
	recordVersion_ = IsTls13Version(version) ? kTls12 : version;
	maxVersion_ = recordVersion_;
	clientRandom_ = std::string(random);

	bool pskAvailable = pskLookup_ || !psk_.empty();
	suite_ = 0;
	for(std::uint32_t s : offered) {
		if(!IsSupportedSuite(s) || !SuiteFitsVersion(s, version))
			continue;
		if(IsPskSuite(s) && !pskAvailable)
			continue;
		suite_ = s;
		break;
	}
	if(suite_ == 0 || compression.find('\0') == std::string_view::npos) {
		Fail(40);
		return 0;
	}
	bool has0804 = std::count(sigAlgs.begin(), sigAlgs.end(), 0x0804) > 0;
	bool has0401 = std::count(sigAlgs.begin(), sigAlgs.end(), 0x0401) > 0;
	if(IsTls13Version(version) && !sigAlgsSeen_) {
		Fail(109);
		return 0;
	}
	if(sigAlgsSeen_ && !has0804 && !has0401) {
		Fail(40);
		return 0;
	}
	signatureScheme_ = has0804 ? 0x0804 : 0x0401;
	etm_ = etmOffered && !IsGcmSuite(suite_) && !IsCcmSuite(suite_) && !IsTls13Version(version);

	if(IsTls13Version(version)) {
		// Only x25519 is spoken; without its share the handshake ends here (no
		// HelloRetryRequest), as without RSA-PSS for the CertificateVerify.
		if(share.size() != 32 || !has0804) {
			Fail(40);
			return 0;
		}
		sessionId_ = std::string(sid);
		std::string psk;
		if(!pskExt.empty() && pskDheKe)
			psk = AcceptPskIdentity(pskExt, msg, length);
		keyShare_ = TlsRandom(32);
		if(!AgreeKeyShare(share, psk.empty() ? nullptr : &psk)) {
			Fail(47);
			return 0;
		}
		SecureWipe(psk.data(), psk.size());
	}
	else if(cache_) {
		auto s = cache_->FindById(std::string(sid), true, dtls_);
		if(s && s->suite == suite_ && s->version == version_) {
			sessionId_ = s->sessionId;
			masterSecret_ = s->secret;
			resumed_ = abbreviated_ = true;
		}
	}
	return SendServerFlight() ? 1 : 0;
}

// RFC 8446 section 4.2.11: the first identity that names a ticket this server issued, whose
// age fits and whose binder verifies, selects its PSK. Answers the PSK, or empty.
std::string TLS::AcceptPskIdentity(std::string_view ext, const std::uint8_t* hello, std::size_t helloLength)
{
	TLS_READER r(ext);
	TLS_READER ids = r.Vector(2);
	std::size_t bindersStart = helloLength - r.Left();
	TLS_READER binders = r.Vector(2);
	if(!r.Ok() || !r.Empty() || !cache_)
		return {};
	std::string_view partial(reinterpret_cast<const char*>(hello), bindersStart);
	std::vector<std::string_view> binderList;
	while(binders.Ok() && !binders.Empty())
		binderList.push_back(binders.VectorBytes(1));
	for(std::uint32_t index = 0; ids.Ok() && !ids.Empty(); index++) {
		std::string ticket(ids.VectorBytes(2));
		std::uint32_t obfuscatedAge = ids.U32();
		if(!ids.Ok() || index >= binderList.size())
			return {};
		auto s = cache_->FindByTicket(ticket, true, dtls_);
		if(!s || s->suite != suite_ || s->version != version_)
			continue;
		std::uint32_t expected = std::uint32_t((NowSeconds() - s->issued) * 1000) + s->ageAdd;
		std::int64_t diff = std::int64_t(std::int32_t(obfuscatedAge - expected));
		if(diff > 300000 || diff < -300000)
			continue;
		std::string binder = TlsPskBinder(s->secret, partial);
		std::string_view got = binderList[index];
		if(got.size() != binder.size() || !CtMemEqual(got.data(), binder.data(), binder.size()))
			return {};
		cache_->RemoveByTicket(ticket); // each ticket resumes once
		selectedPsk_ = index + 1;
		resumed_ = true;
		return s->secret;
	}
	return {};
}

std::string TLS::BuildServerHello()
{
	std::string b;
	bool tls13 = IsTls13Version(version_);
	Put16(b, tls13 ? kTls12 : version_);
	serverRandom_ = TlsRandom(32);
	if(!tls13 && !dtls_) {
		// RFC 8446 section 4.1.3: a TLS 1.3 server that speaks an older version says so.
		std::memcpy(serverRandom_.data() + 24, "DOWNGRD", 7);
		serverRandom_[31] = IsTls12Version(version_) ? 1 : 0;
	}
	b += serverRandom_;
	PutVector(b, 1, sessionId_);
	Put16(b, suite_);
	Put8(b, 0);
	std::string ext;
	if(tls13) {
		PutExtension(ext, 43, std::string("\x03\x04", 2));
		std::uint8_t pub[32];
		X25519PublicKey(pub, reinterpret_cast<const std::uint8_t*>(keyShare_.data()));
		std::string share("\x00\x1D\x00\x20", 4);
		share.append(reinterpret_cast<const char*>(pub), 32);
		PutExtension(ext, 51, share);
		if(selectedPsk_) {
			std::string sel;
			Put16(sel, selectedPsk_ - 1);
			PutExtension(ext, 41, sel);
		}
	}
	else {
		if(etm_)
			PutExtension(ext, 22, {});
		if(secureRenegotiation_)
			PutExtension(ext, 0xff01, std::string("\x00", 1)); // RFC 5746: empty, first handshake
	}
	if(!ext.empty())
		PutVector(b, 2, ext);
	return b;
}

bool TLS::SendServerFlight()
{
	if(!IsTls13Version(version_) && !resumed_)
		sessionId_ = TlsRandom(32);
	QueueHandshake(TLS_MSG_SERVER_HELLO, BuildServerHello());
	if(IsTls13Version(version_)) {
		SetTrafficKeys(handshakeSecret_, "s hs traffic", true, nullptr);
		SetTrafficKeys(handshakeSecret_, "c hs traffic", false, nullptr);
		std::string flight = HandshakeMessage(TLS_MSG_ENCRYPTED_EXTENSIONS, std::string("\x00\x00", 2));
		if(!resumed_) {
			std::string cert = BuildCertificate(true, {});
			if(cert.empty()) {
				Fail(80);
				return false;
			}
			flight += HandshakeMessage(TLS_MSG_CERTIFICATE, cert);
			std::string cv = BuildCertificateVerify();
			if(cv.empty()) {
				Fail(80);
				return false;
			}
			flight += HandshakeMessage(TLS_MSG_CERTIFICATE_VERIFY, cv);
		}
		flight += HandshakeMessage(TLS_MSG_FINISHED, Tls13Finished(serverTrafficSecret_, TranscriptHash()));
		if(!QueueRecord(TLS_CONTENT_HANDSHAKE, flight))
			return false;
		serverFinishedHash_ = TranscriptHash();
		// The client's handshake secret stays: its Finished is checked with it.
		SetTrafficKeys(masterSecret_, "s ap traffic", true, &serverFinishedHash_);
		Expect({TLS_MSG_FINISHED});
		return true;
	}
	if(resumed_) {
		ExpandKeys();
		if(!QueueChangeCipherSpec() || !QueueFinished())
			return false;
		ccsExpected_ = true;
		expect_ = 0;
		return true;
	}
	if(!IsPskSuite(suite_)) {
		std::string cert = BuildCertificate(true, {});
		if(cert.empty()) {
			Fail(80);
			return false;
		}
		QueueHandshake(TLS_MSG_CERTIFICATE, cert);
	}
	QueueHandshake(TLS_MSG_SERVER_HELLO_DONE, {});
	Expect({TLS_MSG_CLIENT_KEY_EXCHANGE});
	return true;
}

const std::string& TLS::OwnCertificate(bool allowGenerate)
{
	const std::string* own = GetCertificate();
	if(own && !own->empty())
		return *own;
	if(allowGenerate)
		StartAutoCertificate(*clock_).made.wait();
	return AutoCertificate();
}

const std::string& TLS::OwnPrivateKey()
{
	const std::string* own = GetPrivateKey();
	if(own && !own->empty())
		return *own;
	return AutoPrivateKey();
}

std::string TLS::BuildCertificate(bool allowGenerate, std::string_view context)
{
	const std::string& own = OwnCertificate(allowGenerate);
	if(own.empty())
		return {};
	return CertificateBody(own, context);
}

std::string TLS::CertificateBody(const std::string& own, std::string_view context)
{
	bool tls13 = IsTls13Version(version_);
	std::string list;
	auto add = [&](const std::string& der) {
		PutVector(list, 3, der);
		if(tls13)
			Put16(list, 0);
	};
	if(!own.empty()) {
		add(own);
		if(const std::vector<std::string>* chain = GetCertificateChain())
			for(const std::string& c : *chain)
				add(c);
	}
	std::string body;
	if(tls13)
		PutVector(body, 1, context);
	PutVector(body, 3, list);
	return body;
}

std::string TLS::BuildCertificateVerify()
{
	return SignCertificateVerify(OwnPrivateKey(), 0x0804);
}

int TLS::OnClientKeyExchange(const std::uint8_t* msg, std::size_t length)
{
	std::size_t hl = dtls_ ? 12 : 4;
	TLS_READER r(msg + hl, length - hl);
	std::string_view payload = r.VectorBytes(2);
	if(!r.Ok() || !r.Empty()) {
		Fail(50);
		return 0;
	}
	state_ = TLS_STATE_KEY_EXCHANGE;
	UpdateTranscript(msg, length);
	std::string premaster;
	if(IsPskSuite(suite_)) {
		std::string key;
		if(pskLookup_)
			key = pskLookup_(pskLookupContext_, payload);
		else if(pskIdentity_.empty() || payload == pskIdentity_)
			key = psk_;
		if(key.empty()) {
			Fail(115); // unknown_psk_identity (RFC 4279 section 2)
			return 0;
		}
		Put16(premaster, std::uint32_t(key.size()));
		premaster.append(key.size(), '\0');
		PutVector(premaster, 2, key);
		SecureWipe(key.data(), key.size());
	}
	else
		premaster = DecryptPremaster(payload);
	ComputeMasterSecret(premaster);
	SecureWipe(premaster.data(), premaster.size());
	ExpandKeys();
	ccsExpected_ = true;
	expect_ = 0;
	return 1;
}

// RFC 5246 section 7.4.7.1: whatever goes wrong (padding, length, version), the handshake
// goes on with a random premaster, chosen without a branch, and fails at the Finished like
// any other wrong key. The private operation is blinded (RsaPrivateOp).
std::string TLS::DecryptPremaster(std::string_view encrypted)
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
int TLS::OnClientFinished13()
{
	SetTrafficKeys(masterSecret_, "c ap traffic", false, &serverFinishedHash_);
	resumptionSecret_ = HkdfExpandLabel(masterSecret_, "res master", TranscriptHash(), 32);
	if(!SendNewSessionTicket())
		return 0;
	expect_ = 0;
	SetMode(TLS_MODE_CONNECTED);
	return 0;
}

bool TLS::SendNewSessionTicket()
{
	std::string nonce = TlsRandom(8);
	std::string ticket = TlsRandom(16);
	std::uint32_t ageAdd = std::uint32_t(RandomNext(RandomState));
	constexpr std::uint32_t kTicketLifetime = 7200;
	if(cache_) {
		TLS_SESSION s;
		s.server = true;
		s.dtls = dtls_;
		s.ticket = ticket;
		s.ticketNonce = nonce;
		s.suite = suite_;
		s.recordVersion = recordVersion_;
		s.maxVersion = maxVersion_;
		s.version = version_;
		s.secret = HkdfExpandLabel(resumptionSecret_, "resumption", nonce, 32);
		s.ageAdd = ageAdd;
		cache_->Store(std::move(s), kTicketLifetime);
	}
	std::string body;
	Put32(body, kTicketLifetime);
	Put32(body, ageAdd);
	PutVector(body, 1, nonce);
	PutVector(body, 2, ticket);
	Put16(body, 0);
	std::string msg = MessageHeader(TLS_MSG_NEW_SESSION_TICKET, body.size(), 0);
	msg += body;
	return QueueRecord(TLS_CONTENT_HANDSHAKE, msg);
}
