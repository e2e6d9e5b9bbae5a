#include "net/resolver.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "tests/support/fake_clock.h"

namespace {

// A DNS stand-in that counts its queries per family.
struct FAKE_DNS {
	std::atomic<int> queries{0};
	std::vector<std::vector<std::uint8_t>> v4, v6;
	DNS_QUERY Query()
	{
		return [this](const std::string&, int family) {
			queries++;
			return family == AF_INET ? v4 : v6;
		};
	}
};

TEST(Resolver, LiteralsAndLocalhostNeedNoQuery)
{
	struct CASE {
		const char* host;
		bool literal;
		const char* answer;
	} cases[] = {
	    {"LocalHost", true, "127.0.0.1"},
	    {"10.0.0.7", true, "10.0.0.7"},
	    {"fe80::1", true, "fe80::1"},
	    {"2001:db8::1", true, "2001:db8::1"},
	    {"localhost.localdomain", false, nullptr},
	    {"4u.example", false, nullptr}, // begins with a digit, still a name
	    {"abcd", false, nullptr},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.host);
		DNS_RESOLVER r;
		EXPECT_EQ(r.AddLiteral(c.host), c.literal);
		if(c.literal) {
			ASSERT_EQ(r.Results.size(), 1u);
			EXPECT_EQ(r.Results[0], c.answer);
		}
	}
}

TEST(Resolver, QueriesAThenAaaaAndCachesForTwoHours)
{
	FAKE_CLOCK clock;
	DNS_CACHE cache(clock);
	FAKE_DNS dns;
	dns.v4 = {{192, 168, 1, 20}, {10, 0, 0, 1}, {192, 168, 1, 20}};
	dns.v6 = {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
	DNS_RESOLVER r;
	ResolveHost(r, "lamp.example", cache, dns.Query());
	EXPECT_EQ(r.Results,
	          (std::vector<std::string>{"192.168.1.20", "10.0.0.1", "2001:0db8:0000:0000:0000:0000:0000:0001"}));
	EXPECT_EQ(dns.queries, 2);

	clock.Advance(7200); // exactly two hours old: still used
	DNS_RESOLVER again;
	ResolveHost(again, "LAMP.example", cache, dns.Query());
	EXPECT_EQ(again.Results, r.Results);
	EXPECT_EQ(dns.queries, 2);

	clock.Advance(1);
	DNS_RESOLVER late;
	ResolveHost(late, "lamp.example", cache, dns.Query());
	EXPECT_EQ(dns.queries, 4);
	EXPECT_EQ(cache.Size(), 1u) << "the expired entry leaves when met";
}

TEST(Resolver, FailureIsCachedForOneMinute)
{
	FAKE_CLOCK clock;
	DNS_CACHE cache(clock);
	FAKE_DNS dns;
	DNS_RESOLVER r;
	ResolveHost(r, "nowhere.example", cache, dns.Query());
	EXPECT_TRUE(r.Results.empty());
	clock.Advance(60);
	ResolveHost(r, "nowhere.example", cache, dns.Query());
	EXPECT_EQ(dns.queries, 2);
	clock.Advance(1);
	ResolveHost(r, "nowhere.example", cache, dns.Query());
	EXPECT_EQ(dns.queries, 4);
}

TEST(Resolver, SystemQueryReadsHostsFile)
{
	auto v4 = SystemDnsQuery()("localhost", AF_INET);
	ASSERT_FALSE(v4.empty());
	EXPECT_EQ(v4[0], (std::vector<std::uint8_t>{127, 0, 0, 1}));
}

TEST(HostLookups, AnswersLaterWithoutBlockingTheCaller)
{
	FAKE_CLOCK clock;
	DNS_CACHE cache(clock);
	std::atomic<bool> release{false};
	std::atomic<int> queries{0};
	HOST_LOOKUPS lookups(cache, [&](const std::string&, int family) {
		queries++;
		while(!release)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		return family == AF_INET ? std::vector<std::vector<std::uint8_t>>{{10, 1, 2, 3}}
		                         : std::vector<std::vector<std::uint8_t>>{};
	});
	EXPECT_FALSE(lookups.TryResolve("slow.example"));
	EXPECT_FALSE(lookups.TryResolve("slow.example")) << "still running, not started twice";
	release = true;
	lookups.Wait();
	auto answer = lookups.TryResolve("slow.example");
	ASSERT_TRUE(answer);
	EXPECT_EQ(*answer, std::vector<std::string>{"10.1.2.3"});
	EXPECT_EQ(queries, 2);
	auto literal = lookups.TryResolve("::1");
	ASSERT_TRUE(literal);
	EXPECT_EQ(*literal, std::vector<std::string>{"::1"});
}

} // namespace
