#include "net/sock_addr.h"

#include <cctype>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

int SOCK_ADDR::Port() const
{
	if(Family() == AF_INET)
		return ntohs(reinterpret_cast<const sockaddr_in&>(Storage).sin_port);
	if(Family() == AF_INET6)
		return ntohs(reinterpret_cast<const sockaddr_in6&>(Storage).sin6_port);
	return 0;
}

std::string SOCK_ADDR::Text() const
{
	char buf[INET6_ADDRSTRLEN] = {};
	if(Family() == AF_INET)
		inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(Storage).sin_addr, buf, sizeof buf);
	else if(Family() == AF_INET6)
		inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(Storage).sin6_addr, buf, sizeof buf);
	return buf;
}

bool SOCK_ADDR::SameAs(const SOCK_ADDR& o) const
{
	if(Family() != o.Family() || Port() != o.Port())
		return false;
	if(Family() == AF_INET)
		return std::memcmp(&reinterpret_cast<const sockaddr_in&>(Storage).sin_addr,
		                   &reinterpret_cast<const sockaddr_in&>(o.Storage).sin_addr, 4) == 0;
	if(Family() == AF_INET6)
		return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(Storage).sin6_addr,
		                   &reinterpret_cast<const sockaddr_in6&>(o.Storage).sin6_addr, 16) == 0;
	return false;
}

bool IsIpv6Literal(std::string_view text)
{
	for(size_t i = 0; i < text.size() && i < 5; i++) {
		if(text[i] == ':')
			return true;
		if(!std::isxdigit(static_cast<unsigned char>(text[i])))
			return false;
	}
	return false;
}

int FillSockAddr(SOCK_ADDR& out, const std::string* text, int port, int adapterNumber)
{
	out = SOCK_ADDR{};
	if(!text) {
		auto& sa = reinterpret_cast<sockaddr_in&>(out.Storage);
		sa.sin_family = AF_INET;
		sa.sin_port = htons(static_cast<std::uint16_t>(port));
		sa.sin_addr.s_addr = htonl(INADDR_ANY);
		out.Len = sizeof(sockaddr_in);
		return 1;
	}
	if(IsIpv6Literal(*text)) {
		auto& sa = reinterpret_cast<sockaddr_in6&>(out.Storage);
		sa.sin6_family = AF_INET6;
		sa.sin6_port = htons(static_cast<std::uint16_t>(port));
		sa.sin6_scope_id = adapterNumber > 0 ? static_cast<std::uint32_t>(adapterNumber - 1) : 0;
		out.Len = sizeof(sockaddr_in6);
		return inet_pton(AF_INET6, text->c_str(), &sa.sin6_addr);
	}
	auto& sa = reinterpret_cast<sockaddr_in&>(out.Storage);
	sa.sin_family = AF_INET;
	sa.sin_port = htons(static_cast<std::uint16_t>(port));
	out.Len = sizeof(sockaddr_in);
	return inet_pton(AF_INET, text->c_str(), &sa.sin_addr);
}

std::string NormaliseAddress(const std::string& text)
{
	SOCK_ADDR a;
	if(FillSockAddr(a, &text, 0, 0) != 1)
		return text;
	return a.Text();
}
