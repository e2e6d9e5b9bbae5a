/*
 * Decides whether a TLS server's certificate chain leads to a trusted root and whether its leaf
 * names the expected host. A trust store collects roots from PEM or DER, and TlsVerifyServerChain
 * only reads them. That function parses the chain, checks dates, follows issuers and signatures
 * upward, looks for an anchor among the roots and matches the host last. The first failing step
 * sets the non-zero result; 0 means that the chain passed.
 */
#include "security/pki/tls_trust.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>

namespace {

std::string Lower(std::string_view s)
{
	std::string out(s);
	for(char& c : out)
		if(c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	return out;
}

bool NameMatches(std::string_view pattern, const std::string& host)
{
	std::string p = Lower(pattern);
	std::string h = Lower(host);
	// A fully qualified "example.com." names the same host as "example.com".
	if(!h.empty() && h.back() == '.')
		h.pop_back();
	if(p.empty() || h.empty())
		return false;
	if(p.size() > 2 && p[0] == '*' && p[1] == '.') {
		std::size_t dot = h.find('.');
		// The wildcard stands for exactly one non-empty label, and the rest must have at
		// least two labels of its own (no "*.com").
		if(dot == std::string::npos || dot == 0 || p.find('.', 2) == std::string::npos)
			return false;
		return h.compare(dot, std::string::npos, p, 1, std::string::npos) == 0;
	}
	return p.find('*') == std::string::npos && p == h;
}

} // namespace

std::size_t TLS_TRUST_STORE::AddPem(std::string_view pem)
{
	std::vector<CERTIFICATE> certs = LoadPemBundle(pem);
	std::size_t n = certs.size();
	for(CERTIFICATE& c : certs)
		roots_.push_back(std::move(c));
	return n;
}

bool TLS_TRUST_STORE::AddDer(std::string_view der)
{
	CERTIFICATE c;
	if(!c.LoadDer(der))
		return false;
	roots_.push_back(std::move(c));
	return true;
}

const TLS_TRUST_STORE& TLS_TRUST_STORE::System()
{
	// Built once, on the first call; later changes to the bundle file go unnoticed until the
	// process restarts.
	static const TLS_TRUST_STORE store = [] {
		TLS_TRUST_STORE s;
		std::ifstream in("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		s.AddPem(text.str());
		return s;
	}();
	return store;
}

bool HostMatches(const CERTIFICATE& cert, const std::string& host)
{
	std::uint8_t ip[16];
	if(inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1) {
		// Only IPv6 text contains a colon, so this gives the number of bytes inet_pton wrote.
		std::size_t len = host.find(':') == std::string::npos ? 4 : 16;
		for(const std::string& a : cert.ipAddresses)
			if(a.size() == len && a.compare(0, len, reinterpret_cast<const char*>(ip), len) == 0)
				return true;
		// An address never falls back to DNS names or the common name.
		return false;
	}
	if(!cert.dnsNames.empty()) {
		for(const std::string& name : cert.dnsNames)
			if(NameMatches(name, host))
				return true;
		return false;
	}
	// The common name counts only when the certificate lists no DNS names.
	return NameMatches(cert.subject.commonName, host);
}

int TlsVerifyServerChain(const std::string& leaf, const std::vector<std::string>& chain, const std::string& host,
                         const TLS_TRUST_STORE& trust, std::int64_t now)
{
	std::vector<CERTIFICATE> path(1 + chain.size());
	if(!path[0].LoadDer(leaf))
		return 42;
	for(std::size_t i = 0; i < chain.size(); i++)
		if(!path[i + 1].LoadDer(chain[i]))
			return 42;
	for(const CERTIFICATE& c : path)
		if(!c.IsValidAt(now))
			return 45;
	// Each certificate must be signed by the next one, an authority.
	std::size_t end = path.size();
	// With three certificates this checks pairs 0-1 and 1-2; the last one's issuer is left to the
	// root search.
	for(std::size_t i = 0; i + 1 < path.size(); i++) {
		const CERTIFICATE& issuer = path[i + 1];
		if(!(path[i].issuer == issuer.subject) || !issuer.certificateAuthority ||
		   !path[i].VerifySignature(issuer.modulus, issuer.exponent))
			return 42;
	}
	// The last one sent must be a trusted root itself or be signed by one.
	const CERTIFICATE& top = path[end - 1];
	bool anchored = false;
	for(const CERTIFICATE& root : trust.Roots()) {
		if(root.whole == top.whole) {
			anchored = true;
			break;
		}
		// A root outside the sent chain has not had its dates checked yet. A failed signature
		// moves on to the next root, so several roots may share a subject.
		if(top.issuer == root.subject && root.IsValidAt(now) && top.VerifySignature(root.modulus, root.exponent)) {
			anchored = true;
			break;
		}
	}
	if(!anchored)
		return 48;
	if(!host.empty() && !HostMatches(path[0], host))
		return 42;
	return 0;
}
