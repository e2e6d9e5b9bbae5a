#pragma once

// Host-name look-ups for the device sockets. A name is answered from a process-wide cache
// when possible; address literals and "localhost" need no look-up at all. Look-ups go to
// the system resolver (getaddrinfo, which honours /etc/hosts), IPv4 (A) first, then IPv6
// (AAAA). Because a DNS query may take seconds, the GUI thread never runs one itself: it
// asks HostLookups().TryResolve, which answers from the cache or starts the query on a
// worker thread and reports "not yet" until the answer is cached.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"

// Address text forms used in the cache: IPv4 dotted ("192.168.1.20"), IPv6 as eight groups
// of four lower-case hex digits without shortening ("2001:0db8:0000:...:0001").
std::string Ipv4Text(const std::uint8_t (&bytes)[4]);
std::string Ipv6Text(const std::uint8_t (&bytes)[16]);

// A cache of look-up results with its own lock. Entries are kept oldest first and leave
// only when a look-up meets them expired.
class DNS_CACHE {
public:
	explicit DNS_CACHE(CLOCK& clock = SystemClock()) : clock_(clock) {}

	// The values of the newest entry for `host` (letter case ignored) that has not expired;
	// expired entries met on the way are dropped. An empty answer is a cached failure.
	std::optional<std::vector<std::string>> Find(const std::string& host);
	// Stores the addresses found for `host`, kept for two hours.
	void Store(const std::string& host, const std::vector<std::string>& values);
	// Remembers that `host` has no address, for one minute, so that a device with a
	// misspelt name does not make a query every second.
	void StoreFailure(const std::string& host);
	size_t Size() const;

	static constexpr std::int64_t kLifetime = 7200;
	static constexpr std::int64_t kFailureLifetime = 60;

private:
	struct ENTRY {
		std::string Host;
		std::int64_t Time = 0;
		std::int64_t Lifetime = kLifetime;
		std::vector<std::string> Values;
	};
	CLOCK& clock_;
	mutable std::mutex lock_;
	std::vector<ENTRY> entries_;
};

// The system query: the addresses of `host` in one family (AF_INET or AF_INET6) as bytes
// (4 or 16 each). Replaceable for tests.
using DNS_QUERY = std::function<std::vector<std::vector<std::uint8_t>>(const std::string& host, int family)>;
DNS_QUERY SystemDnsQuery();

// One look-up context: the caller makes it for one name and takes Results in order.
class DNS_RESOLVER {
public:
	std::vector<std::string> Results;

	// True when `host` needs no query: an address literal (as inet_pton reads it) is
	// answered unchanged, "localhost" (any letter case) with "127.0.0.1".
	bool AddLiteral(const std::string& host);
};

// Appends the addresses of `host` to the resolver's Results: from `cache`, as a literal, or
// by querying A then AAAA (duplicates dropped). The answer, also an empty one, is cached.
// This blocks while the query runs; the GUI thread uses HOST_LOOKUPS instead.
void ResolveHost(DNS_RESOLVER& resolver, const std::string& host, DNS_CACHE& cache, const DNS_QUERY& query);
void ResolveHost(DNS_RESOLVER& resolver, const std::string& host);

// The process-wide address cache.
DNS_CACHE& AddressCache();

// Look-ups that run off the calling thread.
class HOST_LOOKUPS {
public:
	HOST_LOOKUPS(DNS_CACHE& cache, DNS_QUERY query) : cache_(cache), query_(std::move(query)) {}
	~HOST_LOOKUPS();
	HOST_LOOKUPS(const HOST_LOOKUPS&) = delete;
	HOST_LOOKUPS& operator=(const HOST_LOOKUPS&) = delete;

	// The addresses of `host` when known (literal or cached; empty: the name has none),
	// std::nullopt while a query runs; the first call for an unknown name starts it.
	std::optional<std::vector<std::string>> TryResolve(const std::string& host);
	// Waits for every running query (tests and shutdown).
	void Wait();

private:
	DNS_CACHE& cache_;
	DNS_QUERY query_;
	std::mutex lock_;
	struct WORKER {
		std::string Host;
		std::thread Thread;
		bool Done = false;
	};
	// Joins the workers that have finished; under lock_.
	void Reap();
	std::vector<std::unique_ptr<WORKER>> workers_;
};

// The process-wide look-ups behind the device sockets.
HOST_LOOKUPS& HostLookups();
