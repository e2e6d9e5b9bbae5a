#include <bit>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "security/crypto/random_state.h"

namespace {

TEST(RandomState, ReadyAfterStaticInitialisation)
{
	EXPECT_TRUE(RandomState.Ready());
}

// 2^16 words: no repetition (a collision among 64-bit words would be a broken source), and
// every bit position is set in close to half of them (monobit per position, bound at more
// than 6 standard deviations so the test does not flake).
TEST(RandomState, WordsDoNotRepeatAndBitsAreBalanced)
{
	constexpr int kWords = 1 << 16;
	std::set<std::uint64_t> seen;
	int ones[64] = {};
	int total = 0;
	for(int i = 0; i < kWords; i++) {
		std::uint64_t w = RandomNext(RandomState);
		EXPECT_TRUE(seen.insert(w).second) << "repeated word after " << i;
		for(int b = 0; b < 64; b++)
			ones[b] += (w >> b) & 1;
		total += std::popcount(w);
	}
	for(int b = 0; b < 64; b++)
		EXPECT_NEAR(ones[b], kWords / 2, 800) << "bit " << b;
	EXPECT_NEAR(total, kWords * 32, 6 * 1024);
}

// Threads drawing at the same time each get their own words.
TEST(RandomState, ConcurrentDrawsAreDistinct)
{
	constexpr int kThreads = 4, kEach = 2000;
	std::vector<std::vector<std::uint64_t>> words(kThreads);
	std::vector<std::thread> threads;
	for(int t = 0; t < kThreads; t++)
		threads.emplace_back([&words, t] {
			for(int i = 0; i < kEach; i++)
				words[t].push_back(RandomNext(RandomState));
		});
	for(auto& th : threads)
		th.join();
	std::set<std::uint64_t> all;
	for(const auto& v : words)
		all.insert(v.begin(), v.end());
	EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

// A child forked from this process (same memory, same moment) draws other words than the
// parent: there is no in-process state that the child could inherit.
TEST(RandomState, ForkedProcessDrawsOtherWords)
{
	int fds[2];
	ASSERT_EQ(0, pipe(fds));
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if(pid == 0) {
		std::uint64_t w[4];
		for(auto& x : w)
			x = RandomNext(RandomState);
		ssize_t n = write(fds[1], w, sizeof w);
		_exit(n == sizeof w ? 0 : 1);
	}
	std::uint64_t mine[4], theirs[4];
	for(auto& x : mine)
		x = RandomNext(RandomState);
	ASSERT_EQ(static_cast<ssize_t>(sizeof theirs), read(fds[0], theirs, sizeof theirs));
	int status = 0;
	waitpid(pid, &status, 0);
	close(fds[0]);
	close(fds[1]);
	for(int i = 0; i < 4; i++)
		EXPECT_NE(mine[i], theirs[i]);
}

TEST(RandomState, BytesFillTheWholeBuffer)
{
	// A buffer above getrandom's 256-byte single-call guarantee; no 64-byte run stays zero.
	std::vector<std::uint8_t> buf(4096, 0);
	RandomBytes(RandomState, buf);
	for(size_t i = 0; i < buf.size(); i += 64) {
		bool allZero = true;
		for(size_t j = i; j < i + 64; j++)
			allZero &= buf[j] == 0;
		EXPECT_FALSE(allZero) << "at " << i;
	}
}

} // namespace
