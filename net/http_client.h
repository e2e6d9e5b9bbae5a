#pragma once

// A small HTTP/1.1 client for GET requests (RFC 9110, RFC 9112), run on a worker thread.
//
// Addresses are "http://host[:port]/path?query", "https://..." or, without a scheme, a
// bare "host/path" that means http. https runs through TCP_SOCKET's encryption hook.
// Redirects (301, 302, 303, 307, 308) are followed up to a limit; one from https to http
// is refused, so a secured request never continues in clear. Bodies framed by
// Content-Length, chunked coding or the connection's end are read up to a size cap.
// Every failure gives a text a user can read; nothing throws.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

struct HTTP_URL {
	bool https = false;
	std::string host; // a name or an address; IPv6 without brackets
	int port = 80;
	std::string target; // path and query as sent on the request line, "/" at least

	// Parse: reads an absolute address (see above). False with `error` set for another
	// scheme, a missing host, a bad port, user information, or blanks and control
	// characters anywhere (they could split the request line).
	[[nodiscard]] static bool Parse(std::string_view text, HTTP_URL& out, std::string& error);

	// Resolve: the address a Location field names relative to this one (RFC 3986 section
	// 5.2, without dot-segment removal, which the server does).
	[[nodiscard]] bool Resolve(std::string_view location, HTTP_URL& out, std::string& error) const;

	// "host" or "[v6]" with ":port" unless the port is the scheme's default.
	std::string Authority() const;
	std::string ToString() const;
};

struct HTTP_OPTIONS {
	std::chrono::milliseconds connectTimeout{10000};
	std::chrono::milliseconds idleTimeout{30000};   // longest wait for the next bytes
	std::chrono::milliseconds totalTimeout{120000}; // the whole request, redirects included
	int maxRedirects = 5;
	size_t maxBody = 1024 * 1024;
	const std::atomic<bool>* cancel = nullptr; // set: the request ends as failed
	std::string userAgent = "Ferrowick";
};

struct HTTP_RESULT {
	int status = 0;    // the final response's status; 0 when none arrived
	std::string body;  // the final response's content
	std::string url;   // the address that gave the final response
	std::string error; // empty on success: a 2xx response read whole

	bool Ok() const { return error.empty(); }
};

// HttpGet: fetches `url`. A final status outside 200..299 is a failure whose text names
// the status; the body is still handed back.
[[nodiscard]] HTTP_RESULT HttpGet(const std::string& url, const HTTP_OPTIONS& options = {});
