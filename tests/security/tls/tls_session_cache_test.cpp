// The process-wide session cache: who gets which session, expiry, eviction and sweeping.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "security/tls/tls_session_cache.h"
#include "tests/support/fake_clock.h"

namespace {

TLS_SESSION Client(const std::string& peer, const std::string& id, bool dtls = false)
{
	TLS_SESSION s;
	s.peerKey = peer;
	s.sessionId = id;
	s.dtls = dtls;
	s.secret = std::string(48, 'm');
	return s;
}

} // namespace

TEST(TlsSessionCache, ClientSessionsBelongToTheirPeerAndTransport)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	cache.Store(Client("c|h:a.example|", "A"));
	cache.Store(Client("c|a:[127.0.0.1]:5684|dev", "D", true));
	// Another server name never sees the first one's session.
	EXPECT_FALSE(cache.FindForPeer("c|h:b.example|", false));
	ASSERT_TRUE(cache.FindForPeer("c|h:a.example|", false));
	EXPECT_EQ(cache.FindForPeer("c|h:a.example|", false)->sessionId, "A");
	// DTLS and TLS sessions stay apart, as do identities.
	EXPECT_FALSE(cache.FindForPeer("c|a:[127.0.0.1]:5684|dev", false));
	EXPECT_TRUE(cache.FindForPeer("c|a:[127.0.0.1]:5684|dev", true));
	EXPECT_FALSE(cache.FindForPeer("c|a:[127.0.0.1]:5684|other", true));
	// A newer session of the same peer replaces the older.
	cache.Store(Client("c|h:a.example|", "A2"));
	EXPECT_EQ(cache.FindForPeer("c|h:a.example|", false)->sessionId, "A2");
	EXPECT_EQ(cache.Size(), 2u);
	// Client entries are not what a server looks up, and the other way round.
	EXPECT_FALSE(cache.FindById("A2", true, false));
	EXPECT_TRUE(cache.FindById("A2", false, false));
}

TEST(TlsSessionCache, ExpiryAndTicketLifetime)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	TLS_SESSION t = Client("c|h:t|", "");
	t.ticket = "ticket";
	cache.Store(t, 7200);
	cache.Store(Client("c|h:x|", "X"));
	clock.Advance(7201);
	EXPECT_FALSE(cache.FindByTicket("ticket", false, false));
	EXPECT_FALSE(cache.FindForPeer("c|h:t|", false)); // and removed on the way
	EXPECT_EQ(cache.Size(), 1u);
	// A lifetime beyond a day is cut to a day.
	cache.Store(Client("c|h:long|", "L"), 10 * 86400);
	clock.Advance(86401);
	EXPECT_FALSE(cache.FindForPeer("c|h:long|", false));
	EXPECT_FALSE(cache.FindById("", false, false));
}

TEST(TlsSessionCache, SweepRunsHourlyAndEvictionTakesTheLeastRecentlyUsed)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	for(int i = 0; i < 1000; i++)
		cache.Store(Client("c|h:" + std::to_string(i) + "|", "S" + std::to_string(i)));
	clock.Advance(10);
	ASSERT_TRUE(cache.FindForPeer("c|h:0|", false)); // 0 is now the most recently used
	cache.Store(Client("c|h:new|", "N"));
	EXPECT_EQ(cache.Size(), 1000u);
	EXPECT_TRUE(cache.FindById("S0", false, false));
	EXPECT_FALSE(cache.FindById("S1", false, false));

	// Within the first hour nothing is swept; an entry issued more than a day ago goes
	// with the next sweep.
	cache.Clear();
	cache.Store(Client("c|h:old|", "O"));
	cache.Sweep();
	EXPECT_EQ(cache.Size(), 1u);
	clock.Advance(86401);
	cache.Sweep();
	EXPECT_EQ(cache.Size(), 0u);
}

TEST(TlsSessionCache, RemovalByIdAndTicket)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	TLS_SESSION s;
	s.server = true;
	s.sessionId = "id";
	s.ticket = "tk";
	cache.Store(s);
	cache.RemoveById("id");
	EXPECT_EQ(cache.Size(), 0u);
	cache.Store(s);
	cache.RemoveByTicket("tk");
	EXPECT_EQ(cache.Size(), 0u);
}

// Every engine shares the one cache, each from its own thread: DTLS sessions on the device
// threads, TLS on the update and download workers. Stores, look-ups and removals of
// several threads at once keep each thread's entries whole and apart (run under
// ThreadSanitizer by scripts/test).
TEST(TlsSessionCache, SharedByThreads)
{
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache(clock);
	constexpr int kThreads = 4;
	constexpr int kRounds = 200;
	std::vector<std::string> failures(kThreads);
	std::vector<std::thread> threads;
	for(int t = 0; t < kThreads; t++) {
		threads.emplace_back([&cache, &failure = failures[t], t] {
			const std::string peer = "c|h:" + std::to_string(t) + "|";
			for(int i = 0; i < kRounds && failure.empty(); i++) {
				const std::string id = std::to_string(t) + "." + std::to_string(i);
				TLS_SESSION client = Client(peer, id, i % 2 == 1);
				client.secret = std::string(48, static_cast<char>('a' + t));
				cache.Store(client);
				TLS_SESSION server;
				server.server = true;
				server.ticket = "tk" + id;
				cache.Store(server);

				std::optional<TLS_SESSION> own = cache.FindForPeer(peer, i % 2 == 1);
				if(!own || own->sessionId != id || own->secret != client.secret)
					failure = "session " + id + " not found whole under its own peer";
				else if(!cache.FindByTicket("tk" + id, true, false))
					failure = "ticket of " + id + " not found";
				cache.RemoveByTicket("tk" + id);
				if(i % 3 == 0)
					cache.RemoveById(id);
				cache.Sweep();
				(void)cache.Size();
			}
		});
	}
	for(std::thread& thread : threads)
		thread.join();
	for(int t = 0; t < kThreads; t++)
		EXPECT_EQ(failures[t], "") << "thread " << t;
	// Left: each thread's DTLS session of its last round; its newest TLS session (round
	// 198) was removed by id, the older ones replaced, every ticket used up.
	EXPECT_EQ(cache.Size(), static_cast<std::size_t>(kThreads));
	EXPECT_FALSE(cache.FindByTicket("tk0.0", true, false));
}
