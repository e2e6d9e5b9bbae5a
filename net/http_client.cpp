#include "net/http_client.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include <arpa/inet.h>

#include "base/format.h"
#include "net/http_response.h"
#include "net/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
	if(s.size() < prefix.size())
		return false;
	for(size_t i = 0; i < prefix.size(); i++) {
		char c = s[i];
		if(c >= 'A' && c <= 'Z')
			c = static_cast<char>(c + 32);
		if(c != prefix[i])
			return false;
	}
	return true;
}

// A scheme ("http:", "x-y+z.1:") at the start of a reference (RFC 3986 section 3.1).
bool HasScheme(std::string_view s)
{
	size_t colon = s.find(':');
	if(colon == 0 || colon == std::string_view::npos)
		return false;
	auto isSchemeChar = [](char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
		       c == '.';
	};
	return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeChar);
}

bool IsRedirect(int status)
{
	return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

TCP_DEADLINE Earlier(TCP_DEADLINE a, TCP_DEADLINE b)
{
	return std::min(a, b);
}

// One request and its response over a fresh connection.
bool Exchange(const HTTP_URL& url, const HTTP_OPTIONS& options, TCP_DEADLINE end, HTTP_RESPONSE_PARSER& parser,
              std::string& error)
{
	TCP_SOCKET socket;
	socket.SetCancel(options.cancel);
	if(!socket.Connect(url.host, url.port, Earlier(end, Clock::now() + options.connectTimeout))) {
		error = socket.Error();
		return false;
	}
	if(url.https && !socket.StartEncryption(url.host, end)) {
		error = socket.Error();
		return false;
	}
	// Connection: close, so a body without a length ends with the connection.
	std::string request = Format("GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: %s\r\nAccept: */*\r\n"
	                             "Connection: close\r\n\r\n",
	                             url.target, url.Authority(), options.userAgent);
	auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
	if(!socket.SendAll(bytes, Earlier(end, Clock::now() + options.idleTimeout))) {
		error = Format("Cannot send the request to %s: %s", url.Authority(), socket.Error());
		return false;
	}
	std::array<std::uint8_t, 16384> buffer;
	while(!parser.Done()) {
		std::ptrdiff_t n = socket.Recv(buffer, Earlier(end, Clock::now() + options.idleTimeout));
		if(n == kIoError) {
			error = Format("No complete reply from %s: %s", url.Authority(), socket.Error());
			return false;
		}
		if(n == kIoClosed) {
			parser.Finish();
			break;
		}
		parser.Feed(std::string_view(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n)));
		if(parser.Failed())
			break;
	}
	if(parser.Failed()) {
		error = Format("Bad reply from %s: %s", url.Authority(), parser.Error());
		return false;
	}
	return true;
}

} // namespace

bool HTTP_URL::Parse(std::string_view text, HTTP_URL& out, std::string& error)
{
	if(std::any_of(text.begin(), text.end(),
	               [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
		error = "The address contains blanks or control characters";
		return false;
	}
	HTTP_URL url;
	std::string_view rest = text;
	if(StartsWithNoCase(rest, "https://")) {
		url.https = true;
		url.port = 443;
		rest.remove_prefix(8);
	}
	else if(StartsWithNoCase(rest, "http://"))
		rest.remove_prefix(7);
	else if(rest.find("://") != std::string_view::npos) {
		error = Format("Unsupported address \"%s\"", std::string(text));
		return false;
	}
	size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
	std::string_view authority = rest.substr(0, authorityEnd);
	rest.remove_prefix(authorityEnd);
	if(authority.find('@') != std::string_view::npos) {
		error = "Addresses with a user name are not supported";
		return false;
	}
	std::string_view port;
	if(!authority.empty() && authority.front() == '[') {
		size_t close = authority.find(']');
		if(close == std::string_view::npos) {
			error = Format("Bad address \"%s\"", std::string(text));
			return false;
		}
		url.host = authority.substr(1, close - 1);
		std::string_view after = authority.substr(close + 1);
		// Brackets hold an IPv6 address (RFC 3986 section 3.2.2) and nothing else: "[[a]"
		// would give the host "[a", which written out again no longer parses.
		in6_addr v6;
		if(inet_pton(AF_INET6, url.host.c_str(), &v6) != 1 || (!after.empty() && after.front() != ':')) {
			error = Format("Bad address \"%s\"", std::string(text));
			return false;
		}
		port = after.empty() ? after : after.substr(1);
	}
	else {
		size_t colon = authority.find(':');
		url.host = authority.substr(0, colon);
		if(colon != std::string_view::npos)
			port = authority.substr(colon + 1);
	}
	if(url.host.empty()) {
		error = Format("No host name in the address \"%s\"", std::string(text));
		return false;
	}
	if(!port.empty()) {
		int value = 0;
		auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
		if(ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
			error = Format("Bad port in the address \"%s\"", std::string(text));
			return false;
		}
		url.port = value;
	}
	rest = rest.substr(0, rest.find('#')); // the fragment stays with the client
	url.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
	out = std::move(url);
	return true;
}

bool HTTP_URL::Resolve(std::string_view location, HTTP_URL& out, std::string& error) const
{
	if(HasScheme(location))
		return Parse(location, out, error);
	std::string scheme = https ? "https:" : "http:";
	if(location.substr(0, 2) == "//")
		return Parse(scheme + std::string(location), out, error);
	std::string base = scheme + "//" + Authority();
	std::string path = target.substr(0, target.find('?'));
	if(location.empty())
		return Parse(base + target, out, error);
	if(location.front() == '/')
		return Parse(base + std::string(location), out, error);
	if(location.front() == '?')
		return Parse(base + path + std::string(location), out, error);
	return Parse(base + path.substr(0, path.rfind('/') + 1) + std::string(location), out, error);
}

std::string HTTP_URL::Authority() const
{
	std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
	if(port != (https ? 443 : 80))
		name += Format(":%d", port);
	return name;
}

std::string HTTP_URL::ToString() const
{
	return (https ? "https://" : "http://") + Authority() + target;
}

HTTP_RESULT HttpGet(const std::string& address, const HTTP_OPTIONS& options)
{
	HTTP_RESULT result;
	HTTP_URL url;
	if(!HTTP_URL::Parse(address, url, result.error))
		return result;
	TCP_DEADLINE end = Clock::now() + options.totalTimeout;
	for(int redirects = 0;; redirects++) {
		result.url = url.ToString();
		HTTP_RESPONSE_PARSER parser(options.maxBody);
		if(!Exchange(url, options, end, parser, result.error))
			return result;
		result.status = parser.Status();
		if(!IsRedirect(result.status)) {
			result.body = parser.Body();
			if(result.status < 200 || result.status > 299)
				result.error = Format("%s answered %d %s", url.Authority(), result.status, parser.Reason());
			return result;
		}
		std::string location = parser.Header("Location");
		if(location.empty()) {
			result.error = Format("%s answered %d without a Location", url.Authority(), result.status);
			return result;
		}
		if(redirects >= options.maxRedirects) {
			result.error = Format("Too many redirects (more than %d)", options.maxRedirects);
			return result;
		}
		HTTP_URL next;
		if(!url.Resolve(location, next, result.error))
			return result;
		if(url.https && !next.https) {
			result.error = Format("Refused a redirect from https to the insecure address %s", next.ToString());
			return result;
		}
		url = std::move(next);
	}
}
