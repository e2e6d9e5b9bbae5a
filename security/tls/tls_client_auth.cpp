// The client's side of certificate authentication: the CertificateRequest, the client's
// Certificate (its own when the binding has one, else an empty list) and its
// CertificateVerify, and the signing shared with the server's TLS 1.3 CertificateVerify.

#include "security/tls/tls_handshake.h"

#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_prf.h"
#include "security/tls/tls_pss.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

// The scheme the client signs with out of the server's list: rsa_pss_rsae_sha256 first,
// then (not under TLS 1.3, RFC 8446 section 4.4.3) rsa_pkcs1_sha256; 0 when neither.
std::uint32_t PickScheme(TLS_READER list, bool tls13)
{
	bool pkcs1 = false;
	while(list.Ok() && !list.Empty()) {
		std::uint32_t scheme = list.U16();
		if(scheme == kSigRsaPssRsaeSha256)
			return scheme;
		pkcs1 |= scheme == kSigRsaPkcs1Sha256;
	}
	return pkcs1 && !tls13 ? kSigRsaPkcs1Sha256 : 0;
}

} // namespace

// RFC 8446 section 4.3.2 (context and extensions), RFC 5246 section 7.4.4 (types,
// signature algorithms, authorities), RFC 4346 section 7.4.4 (types, authorities).
TLS_STEP TLS_CLIENT_HANDSHAKE::OnCertificateRequest(std::span<const std::uint8_t> msg)
{
	if(tls_.server_) {
		tls_.Fail(kAlertUnexpectedMessage);
		return TLS_STEP::STOP;
	}
	tls_.state_ = TLS_STATE_CERT_REQUEST;
	std::size_t hl = tls_.dtls_ ? 12 : 4;
	TLS_READER r(msg.subspan(hl));
	bool tls13 = IsTls13Version(tls_.version_);
	signatureScheme_ = 0;
	bool listOk = true;
	if(tls13) {
		requestContext_ = std::string(r.VectorBytes(1));
		TLS_READER extensions = r.Vector(2);
		while(extensions.Ok() && !extensions.Empty()) {
			std::uint32_t type = extensions.U16();
			TLS_READER data = extensions.Vector(2);
			if(type == kExtSignatureAlgorithms)
				signatureScheme_ = PickScheme(data.Vector(2), true);
		}
		listOk = extensions.Ok();
	}
	else {
		r.VectorBytes(1);
		if(IsTls12Version(tls_.version_))
			signatureScheme_ = PickScheme(r.Vector(2), false);
		r.VectorBytes(2);
	}
	if(!listOk || !r.Ok() || !r.Empty()) {
		tls_.Fail(kAlertDecodeError);
		return TLS_STEP::STOP;
	}
	ks_.UpdateTranscript(tls_.version_, msg);
	certRequested_ = true;
	if(tls13)
		Expect({TLS_MSG_CERTIFICATE});
	else
		Expect({TLS_MSG_SERVER_HELLO_DONE});
	return TLS_STEP::CONTINUE;
}

// The client answers with its own certificate only when it also has a key that loads and
// the server accepts a scheme it can sign with (any RSA key before TLS 1.2); otherwise with
// an empty list, which leaves the decision to the server (RFC 5246 section 7.4.6). The
// client never falls back to the automatic server certificate: a self-signed certificate
// would turn a server's optional request into a failed handshake.
void TLS_CLIENT_HANDSHAKE::QueueClientCertificate()
{
	const std::string* own = tls_.GetCertificate();
	const std::string* key = tls_.GetPrivateKey();
	RSA_PRIVATE_KEY parsed;
	bool schemeOk = signatureScheme_ != 0 || !(IsTls12Version(tls_.version_) || IsTls13Version(tls_.version_));
	clientSigns_ = own && !own->empty() && key && parsed.Load(*key, nullptr) && schemeOk;
	QueueHandshake(TLS_MSG_CERTIFICATE, CertificateBody(clientSigns_ ? *own : std::string(), requestContext_));
}

bool TLS_CLIENT_HANDSHAKE::QueueClientVerify()
{
	std::string body = SignCertificateVerify(*tls_.GetPrivateKey(), signatureScheme_);
	if(body.empty()) {
		tls_.Fail(kAlertInternalError);
		return false;
	}
	QueueHandshake(TLS_MSG_CERTIFICATE_VERIFY, body);
	return true;
}

// RFC 8446 section 4.4.3 (the signed content and rsa_pss_rsae_sha256), RFC 5246 section
// 7.4.8 (the handshake messages under the negotiated scheme), RFC 4346 section 7.4.8 (MD5
// and SHA-1 of the messages in a PKCS #1 v1.5 block without DigestInfo).
std::string TLS_HANDSHAKE::SignCertificateVerify(std::string_view keyText, std::uint32_t scheme) const
{
	RSA_PRIVATE_KEY key;
	if(!key.Load(keyText, nullptr))
		return {};
	std::size_t k = key.ModulusBytes();
	std::size_t top = key.n.find_first_not_of('\0');
	if(top == std::string::npos)
		return {};
	bool tls13 = IsTls13Version(tls_.version_);
	bool withScheme = tls13 || IsTls12Version(tls_.version_);
	std::string digest =
	    tls13 ? Sha256Of(ks_.CertificateVerifyContent(tls_.server_)) : ks_.HandshakeDigest(tls_.version_);
	std::string em;
	if(!withScheme) {
		if(k < digest.size() + 11)
			return {};
		em.assign("\x00\x01", 2);
		em.append(k - 3 - digest.size(), '\xff');
		em += '\0';
		em += digest;
	}
	else if(scheme == kSigRsaPssRsaeSha256)
		em = RsaPssSha256Encode(digest, k, std::uint8_t(key.n[top]));
	else if(scheme == kSigRsaPkcs1Sha256)
		em = RsaPkcs1Encode(RSA_HASH::kSha256, digest, k);
	if(em.empty())
		return {};
	std::string sig = RsaPrivateOp(key, em);
	if(sig.empty())
		return {};
	std::string body;
	if(withScheme)
		Put16(body, scheme);
	PutVector(body, 2, sig);
	return body;
}
