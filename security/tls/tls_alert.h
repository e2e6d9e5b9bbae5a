#pragma once

// The alert descriptions the TLS engine names (RFC 5246 section 7.2, RFC 8446 section 6)
// and the texts it reports with them.

#include <string>

// TlsAlertText: the report text of an alert code; "Unknown error code" for others.
[[nodiscard]] const std::string& TlsAlertText(int code);
