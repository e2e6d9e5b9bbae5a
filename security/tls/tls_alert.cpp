// Alerts: their texts, sending them, and what a received one does to the engine.

#include "security/tls/tls_alert.h"

#include <map>

#include "security/tls/tls.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

// The answer refers to static strings, so callers may keep the reference; a code that is not in
// the table gets the common fallback text.
const std::string& TlsAlertText(int code)
{
	static const std::map<int, std::string> texts = {
	    {kAlertCloseNotify, "Close Notify"},
	    {kAlertUnexpectedMessage, "Unexpected Message"},
	    {kAlertBadRecordMac, "Bad Record Mac"},
	    {kAlertDecryptionFailed, "Decryption Failed"},
	    {kAlertRecordOverflow, "Record Overflow"},
	    {kAlertDecompressionFailure, "Decompression Failure"},
	    {kAlertHandshakeFailure, "Handshake Failure"},
	    {kAlertNoCertificate, "No Certificate"},
	    {kAlertBadCertificate, "Bad Certificate"},
	    {kAlertUnsupportedCertificate, "Unsupported Certificate"},
	    {kAlertCertificateRevoked, "Certificate Revoked"},
	    {kAlertCertificateExpired, "Certificate Expired"},
	    {kAlertCertificateUnknown, "Certificate Unknown"},
	    {kAlertIllegalParameter, "Illegal Parameter"},
	    {kAlertUnknownCa, "Unknown CA"},
	    {kAlertAccessDenied, "Access Denied"},
	    {kAlertDecodeError, "Decode Error"},
	    {kAlertDecryptError, "Decrypt Error"},
	    {kAlertExportRestriction, "Export Restriction"},
	    {kAlertProtocolVersion, "Protocol Version"},
	    {kAlertInsufficientSecurity, "Insufficient Security"},
	    {kAlertInternalError, "Internal Error"},
	    {kAlertUserCanceled, "User Cancelled"},
	    {kAlertNoRenegotiation, "No Renegotiation"},
	    {kAlertMissingExtension, "Missing Extention"},
	    {kAlertUnknownPskIdentity, "Unknown PSK Identity"},
	};
	static const std::string unknown = "Unknown error code";
	auto it = texts.find(code);
	return it == texts.end() ? unknown : it->second;
}

// Sends one alert (RFC 5246 section 7.2): protected once write protection is on. Under TLS
// 1.3 every alert but close_notify and user_canceled is fatal (RFC 8446 section 6). A fatal
// alert fails the engine, reports the error and forgets the session.
void TLS::SendAlert(int code, bool fatal)
{
	if(IsTls13Version(version_) && code != kAlertCloseNotify && code != kAlertUserCanceled)
		fatal = true;
	// Only a first value: the fatal branch below replaces it with FAILED, and OnAlert replaces it
	// with CLOSED after answering a close_notify.
	state_ = TLS_STATE_ALERTED;
	// Once closed_ is set no further alert is written, but a fatal one still reports its error and
	// fails the engine.
	if(!closed_) {
		std::string body;
		body += char(fatal ? kAlertLevelFatal : kAlertLevelWarning);
		body += char(code);
		std::string record;
		rec_.Seal(record, TLS_CONTENT_ALERT, body);
		(void)SendRaw(AsBytes(record));
	}
	if(fatal) {
		SetError("TSL", code, TlsAlertText(code));
		state_ = TLS_STATE_FAILED;
		// A session that ended in a fatal alert must not be resumed, so its cache entry goes. The
		// removal is by session id and is left out for TLS 1.3.
		if(cache_ && !sessionId_.empty() && !IsTls13Version(version_))
			cache_->RemoveById(sessionId_);
		closed_ = true;
	}
	// close_notify ends our sending even as a warning; other warnings leave the connection open.
	if(code == kAlertCloseNotify)
		closed_ = true;
}

void TLS::OnAlert(std::span<const std::uint8_t> body)
{
	// The body is exactly one level byte and one code byte, so an empty body or two alerts packed
	// into one record (4 bytes) count as a decode error.
	if(body.size() != 2) {
		Fail(kAlertDecodeError);
		return;
	}
	int level = body[0];
	int code = body[1];
	if(code == kAlertCloseNotify) {
		// close_notify at any level: answer it and close (RFC 5246 section 7.2.1).
		if(IsOpen()) {
			NoDelay();
			// The answer has to go out before RawClose gives up the handle. If closed_ was already
			// set, SendAlert writes nothing and the closing goes on.
			SendAlert(kAlertCloseNotify, false);
			Shutdown();
			Pause(100);
			RawClose();
		}
		// Set after SendAlert, which would otherwise leave ALERTED here; a transport that is no
		// longer open ends in the same state.
		state_ = TLS_STATE_CLOSED;
		return;
	}
	// Under TLS 1.3 the level byte cannot soften an alert: bad_certificate sent as a warning fails
	// the engine, while under TLS 1.2 it only leads to ALERTED. user_canceled is fatal only when
	// its level says so.
	bool fatal = level == kAlertLevelFatal || (IsTls13Version(version_) && code != kAlertUserCanceled);
	if(fatal) {
		SetError("TSL", code, TlsAlertText(code));
		state_ = TLS_STATE_FAILED;
		// Nothing is sent in reply to a fatal alert, and this stops later sends as well.
		closed_ = true;
		if(cache_ && !sessionId_.empty() && !IsTls13Version(version_))
			cache_->RemoveById(sessionId_);
		return;
	}
	ClearError();
	state_ = TLS_STATE_ALERTED;
}
