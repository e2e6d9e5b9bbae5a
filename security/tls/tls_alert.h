#pragma once

// The alert descriptions the TLS engine names (RFC 5246 section 7.2, RFC 8446 section 6)
// and the texts it reports with them.

#include <string>

// Alert levels.
constexpr int kAlertLevelWarning = 1;
constexpr int kAlertLevelFatal = 2;

// Alert descriptions; the values are the wire values.
constexpr int kAlertCloseNotify = 0;
constexpr int kAlertUnexpectedMessage = 10;
constexpr int kAlertBadRecordMac = 20;
constexpr int kAlertDecryptionFailed = 21;
constexpr int kAlertRecordOverflow = 22;
constexpr int kAlertDecompressionFailure = 30;
constexpr int kAlertHandshakeFailure = 40;
constexpr int kAlertNoCertificate = 41;
constexpr int kAlertBadCertificate = 42;
constexpr int kAlertUnsupportedCertificate = 43;
constexpr int kAlertCertificateRevoked = 44;
constexpr int kAlertCertificateExpired = 45;
constexpr int kAlertCertificateUnknown = 46;
constexpr int kAlertIllegalParameter = 47;
constexpr int kAlertUnknownCa = 48;
constexpr int kAlertAccessDenied = 49;
constexpr int kAlertDecodeError = 50;
constexpr int kAlertDecryptError = 51;
constexpr int kAlertExportRestriction = 60;
constexpr int kAlertProtocolVersion = 70;
constexpr int kAlertInsufficientSecurity = 71;
constexpr int kAlertInternalError = 80;
constexpr int kAlertUserCanceled = 90;
constexpr int kAlertNoRenegotiation = 100;
constexpr int kAlertMissingExtension = 109;
constexpr int kAlertUnknownPskIdentity = 115; // RFC 4279 section 2

// TlsAlertText: the report text of an alert code; "Unknown error code" for others.
[[nodiscard]] const std::string& TlsAlertText(int code);
