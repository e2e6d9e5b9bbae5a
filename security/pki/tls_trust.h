#pragma once

// TLS_TRUST_STORE: the root certificates a TLS client checks server chains against, and
// the chain and host-name check itself (RFC 5280 path building in its simple form:
// leaf, the chain in the order sent, a trusted root; RFC 6125 name matching).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "security/pki/certificate.h"

class TLS_TRUST_STORE {
public:
	// AddPem: every certificate of a PEM bundle; answers how many were added.
	std::size_t AddPem(std::string_view pem);
	// AddDer: one DER certificate; false when it does not parse.
	bool AddDer(std::string_view der);
	[[nodiscard]] const std::vector<CERTIFICATE>& Roots() const { return roots_; }

	// System: the machine's store (/etc/ssl/certs/ca-certificates.crt), read once.
	static const TLS_TRUST_STORE& System();

private:
	std::vector<CERTIFICATE> roots_;
};

// HostMatches: whether the certificate was issued for the host (RFC 6125 section 6): the
// subjectAltName DNS names when there are any, else the common name; a wildcard only as the
// whole leftmost label ("*.example.com" matches "a.example.com", not "a.b.example.com" nor
// "example.com"); letters compared without case. IP literals match iPAddress entries only.
[[nodiscard]] bool HostMatches(const CERTIFICATE& cert, const std::string& host);

// TlsVerifyServerChain: 0 when the leaf, the chain sent after it and a trusted root form a
// chain of valid signatures, every certificate is valid at `now`, the issuers are
// certificate authorities and (when a host is given) the leaf names the host. Otherwise
// the alert to send: 45 certificate_expired, 48 unknown_ca, 42 bad_certificate.
[[nodiscard]] int TlsVerifyServerChain(const std::string& leaf, const std::vector<std::string>& chain,
                                       const std::string& host, const TLS_TRUST_STORE& trust, std::int64_t now);
