#include "net/resolver.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "base/format.h"

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
		return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
	});
}

} // namespace

std::string Ipv4Text(const std::uint8_t (&b)[4])
{
	return Format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

std::string Ipv6Text(const std::uint8_t (&b)[16])
{
	std::string text;
	for(int i = 0; i < 16; i += 2) {
		if(i)
			text += ':';
		text += Format("%04x", (b[i] << 8) | b[i + 1]);
	}
	return text;
}

std::optional<std::vector<std::string>> DNS_CACHE::Find(const std::string& host)
{
	std::lock_guard guard(lock_);
	std::int64_t now = clock_.UnixNow();
	for(size_t i = entries_.size(); i-- > 0;) {
		ENTRY& e = entries_[i];
		if(now - e.Time > e.Lifetime) {
			entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		if(EqualNoCase(e.Host, host))
			return e.Values;
	}
	return std::nullopt;
}

void DNS_CACHE::Store(const std::string& host, const std::vector<std::string>& values)
{
	std::lock_guard guard(lock_);
	entries_.push_back({host, clock_.UnixNow(), kLifetime, values});
}

void DNS_CACHE::StoreFailure(const std::string& host)
{
	std::lock_guard guard(lock_);
	entries_.push_back({host, clock_.UnixNow(), kFailureLifetime, {}});
}

size_t DNS_CACHE::Size() const
{
	std::lock_guard guard(lock_);
	return entries_.size();
}

DNS_QUERY SystemDnsQuery()
{
	return [](const std::string& host, int family) {
		std::vector<std::vector<std::uint8_t>> out;
		addrinfo hints{};
		hints.ai_family = family;
		hints.ai_socktype = SOCK_DGRAM;
		addrinfo* list = nullptr;
		if(getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
			return out;
		for(addrinfo* ai = list; ai; ai = ai->ai_next) {
			if(ai->ai_family == AF_INET && family == AF_INET) {
				const auto* sa = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
				const auto* p = reinterpret_cast<const std::uint8_t*>(&sa->sin_addr);
				out.emplace_back(p, p + 4);
			}
			else if(ai->ai_family == AF_INET6 && family == AF_INET6) {
				const auto* sa = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
				const auto* p = reinterpret_cast<const std::uint8_t*>(&sa->sin6_addr);
				out.emplace_back(p, p + 16);
			}
		}
		freeaddrinfo(list);
		return out;
	};
}

bool DNS_RESOLVER::AddLiteral(const std::string& host)
{
	// Whether a text is an address is the parser's call, not its first character's:
	// "fe80::1" is a literal, "4u.example" is a name.
	in6_addr a6;
	in_addr a4;
	if(inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
		Results.push_back(host);
		return true;
	}
	if(EqualNoCase(host, "localhost")) {
		Results.push_back("127.0.0.1");
		return true;
	}
	return false;
}

void ResolveHost(DNS_RESOLVER& resolver, const std::string& host, DNS_CACHE& cache, const DNS_QUERY& query)
{
	if(auto cached = cache.Find(host)) {
		resolver.Results.insert(resolver.Results.end(), cached->begin(), cached->end());
		return;
	}
	if(resolver.AddLiteral(host))
		return;
	std::vector<std::string> found;
	for(int family : {AF_INET, AF_INET6}) {
		for(const auto& bytes : query(host, family)) {
			std::string text;
			if(bytes.size() == 4) {
				std::uint8_t b[4];
				std::memcpy(b, bytes.data(), 4);
				text = Ipv4Text(b);
			}
			else if(bytes.size() == 16) {
				std::uint8_t b[16];
				std::memcpy(b, bytes.data(), 16);
				text = Ipv6Text(b);
			}
			else
				continue;
			if(std::find(found.begin(), found.end(), text) == found.end())
				found.push_back(text);
		}
	}
	if(found.empty())
		cache.StoreFailure(host);
	else
		cache.Store(host, found);
	resolver.Results.insert(resolver.Results.end(), found.begin(), found.end());
}

void ResolveHost(DNS_RESOLVER& resolver, const std::string& host)
{
	ResolveHost(resolver, host, AddressCache(), SystemDnsQuery());
}

DNS_CACHE& AddressCache()
{
	static DNS_CACHE cache;
	return cache;
}

HOST_LOOKUPS::~HOST_LOOKUPS()
{
	Wait();
}

std::optional<std::vector<std::string>> HOST_LOOKUPS::TryResolve(const std::string& host)
{
	DNS_RESOLVER literal;
	if(literal.AddLiteral(host))
		return literal.Results;
	if(auto cached = cache_.Find(host))
		return cached;
	std::lock_guard guard(lock_);
	Reap();
	for(const auto& w : workers_)
		if(w->Host == host)
			return std::nullopt;
	auto worker = std::make_unique<WORKER>();
	WORKER* w = worker.get();
	w->Host = host;
	w->Thread = std::thread([this, w] {
		DNS_RESOLVER resolver;
		ResolveHost(resolver, w->Host, cache_, query_);
		std::lock_guard done(lock_);
		w->Done = true;
	});
	workers_.push_back(std::move(worker));
	return std::nullopt;
}

void HOST_LOOKUPS::Reap()
{
	for(size_t i = workers_.size(); i-- > 0;)
		if(workers_[i]->Done) {
			workers_[i]->Thread.join();
			workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
		}
}

void HOST_LOOKUPS::Wait()
{
	for(;;) {
		std::unique_ptr<WORKER> w;
		{
			std::lock_guard guard(lock_);
			if(workers_.empty())
				return;
			w = std::move(workers_.back());
			workers_.pop_back();
		}
		w->Thread.join();
	}
}

HOST_LOOKUPS& HostLookups()
{
	static HOST_LOOKUPS lookups(AddressCache(), SystemDnsQuery());
	return lookups;
}
