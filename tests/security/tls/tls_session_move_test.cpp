// A moved session takes its secret along and leaves none of it in the source.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "security/tls/tls_session_cache.h"
#include "tests/support/fake_clock.h"

namespace {

TLS_SESSION Session(const std::string& secret)
{
	TLS_SESSION s;
	s.peerKey = "c|h:a.example|";
	s.sessionId = "id";
	s.ticket = "ticket";
	s.suite = 0x009C;
	s.version = 0x0303;
	s.ageAdd = 7;
	s.secret = secret;
	return s;
}

// True when the string is empty and no byte of its buffer, spare capacity included, is
// left non-zero.
bool BufferIsClear(const std::string& s)
{
	if(!s.empty())
		return false;
	for(std::size_t i = 0; i < s.capacity(); i++)
		if(s.data()[i] != 0)
			return false;
	return true;
}

} // namespace

TEST(TlsSessionMove, TheSourceKeepsNoSecretAndTheDestinationWorks)
{
	// A TLS 1.2 master secret, a TLS 1.3 PSK, and one short enough to live inside the string.
	for(std::size_t length : {48u, 32u, 12u}) {
		std::string secret(length, '\0');
		for(std::size_t i = 0; i < length; i++)
			secret[i] = char(0xA0 + i);
		FAKE_CLOCK clock;
		TLS_SESSION_CACHE cache(clock);

		TLS_SESSION source = Session(secret);
		TLS_SESSION moved(std::move(source));
		EXPECT_TRUE(BufferIsClear(source.secret)) << length;
		EXPECT_EQ(moved.secret, secret) << length;
		EXPECT_EQ(moved.sessionId, "id");
		EXPECT_EQ(moved.ticket, "ticket");
		EXPECT_EQ(moved.suite, 0x009Cu);
		EXPECT_EQ(moved.ageAdd, 7u);

		TLS_SESSION assigned = Session(std::string(length, 'o'));
		assigned = std::move(moved);
		EXPECT_TRUE(BufferIsClear(moved.secret)) << length;
		EXPECT_EQ(assigned.secret, secret) << length;

		// The cache stores by move; what it hands out is the whole session.
		cache.Store(std::move(assigned));
		EXPECT_TRUE(BufferIsClear(assigned.secret)) << length;
		auto found = cache.FindById("id", false, false);
		ASSERT_TRUE(found) << length;
		EXPECT_EQ(found->secret, secret) << length;
		EXPECT_EQ(found->peerKey, "c|h:a.example|");
	}
}

TEST(TlsSessionMove, SelfAssignmentKeepsTheSecret)
{
	TLS_SESSION s = Session(std::string(48, 's'));
	TLS_SESSION& alias = s;
	s = std::move(alias);
	EXPECT_EQ(s.secret, std::string(48, 's'));
}
