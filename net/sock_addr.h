#pragma once

// Socket addresses from address texts and back.

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/socket.h>

// A socket address of either family with its length.
struct SOCK_ADDR {
	sockaddr_storage Storage{};
	socklen_t Len = 0;

	int Family() const { return Storage.ss_family; }
	int Port() const;
	// The address as text (IPv4 dotted, IPv6 in its usual short form, no scope), empty when unset.
	std::string Text() const;
	// Same family, port and address bytes.
	bool SameAs(const SOCK_ADDR& other) const;
};

// IsIpv6Literal: the text has a ":" within its first five characters after hex digits only
// (an IPv6 address such as fe80::1 or 2001:db8::1, never a host name).
bool IsIpv6Literal(std::string_view text);

// FillSockAddr clears `out` and fills it from `text` and `port`. Without text it is the IPv4
// any-address (result 1). An IPv6 text gets `adapterNumber` - 1 as its scope id: callers
// pass an adapter's Number (interface index + 1, 0 none) and the kernel wants the index.
// Result: 1 a valid address, 0 the text is no address of its family (then `out` keeps the
// family and port but no address and must not be sent to).
int FillSockAddr(SOCK_ADDR& out, const std::string* text, int port, int adapterNumber);

// NormaliseAddress: the canonical text of an address literal ("::0001" and "::1" agree,
// IPv4 is dotted decimal); other texts come back unchanged.
std::string NormaliseAddress(const std::string& text);
