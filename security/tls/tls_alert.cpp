// Alerts: their texts, sending them, and what a received one does to the engine.

#include "security/tls/tls_alert.h"

#include <map>

#include "security/tls/tls.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"

const std::string& TlsAlertText(int code)
{
	static const std::map<int, std::string> texts = {
		{0, "Close Notify"},
		{10, "Unexpected Message"},
		{20, "Bad Record Mac"},
		{21, "Decryption Failed"},
		{22, "Record Overflow"},
		{30, "Decompression Failure"},
		{40, "Handshake Failure"},
		{41, "No Certificate"},
		{42, "Bad Certificate"},
		{43, "Unsupported Certificate"},
		{44, "Certificate Revoked"},
		{45, "Certificate Expired"},
		{46, "Certificate Unknown"},
		{47, "Illegal Parameter"},
		{48, "Unknown CA"},
		{49, "Access Denied"},
		{50, "Decode Error"},
		{51, "Decrypt Error"},
		{60, "Export Restriction"},
		{70, "Protocol Version"},
		{71, "Insufficient Security"},
		{80, "Internal Error"},
		{90, "User Cancelled"},
		{100, "No Renegotiation"},
		{109, "Missing Extention"},
		{115, "Unknown PSK Identity"},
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
	if(IsTls13Version(version_) && code != 0 && code != 90)
		fatal = true;
	state_ = TLS_STATE_ALERTED;
	if(!closed_) {
		std::string body;
		body += char(fatal ? 2 : 1);
		body += char(code);
		std::string record;
		BuildRecord(record, TLS_CONTENT_ALERT, body);
		(void)SendRaw(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
	}
	if(fatal) {
		lastAlert_ = code;
		SetError("TSL", code, TlsAlertText(code));
		state_ = TLS_STATE_FAILED;
		if(cache_ && !sessionId_.empty() && !IsTls13Version(version_))
			cache_->RemoveById(sessionId_);
		closed_ = true;
	}
	if(code == 0)
		closed_ = true;
}

void TLS::OnAlert(const std::uint8_t* body, std::size_t length)
{
	if(length != 2) {
		Fail(50);
		return;
	}
	int level = body[0];
	int code = body[1];
	lastAlert_ = code;
	if(code == 0) {
		// close_notify at any level: answer it and close (RFC 5246 section 7.2.1).
		if(IsOpen()) {
			NoDelay();
			SendAlert(0, false);
			Shutdown();
			Pause(100);
			RawClose();
		}
		state_ = TLS_STATE_CLOSED;
		return;
	}
	bool fatal = level == 2 || (IsTls13Version(version_) && code != 90);
	if(fatal) {
		SetError("TSL", code, TlsAlertText(code));
		state_ = TLS_STATE_FAILED;
		closed_ = true;
		if(cache_ && !sessionId_.empty() && !IsTls13Version(version_))
			cache_->RemoveById(sessionId_);
		return;
	}
	ClearError();
	state_ = TLS_STATE_ALERTED;
}
