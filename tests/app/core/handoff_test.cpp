// The workers' hand-off: calls posted from other threads run on the owner, in order, only
// when it asks; the descriptor tells it when; what is still waiting at the end never runs.

#include "app/core/handoff.h"

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

bool Readable(const HANDOFF& handoff)
{
	pollfd p{handoff.Fd(), POLLIN, 0};
	return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(Handoff, CallsFromWorkersRunOnTheOwnerInTheirOrder)
{
	HANDOFF handoff;
	ASSERT_GE(handoff.Fd(), 0);
	EXPECT_FALSE(Readable(handoff));

	// Each worker writes its own slots before posting; the owner reads them in the call
	// (ThreadSanitizer checks that the post orders the two).
	constexpr int kWorkers = 4, kCalls = 50;
	std::vector<std::vector<int>> written(kWorkers, std::vector<int>(kCalls)), seen(kWorkers);
	const std::thread::id owner = std::this_thread::get_id();
	bool elsewhere = false;
	std::vector<std::thread> workers;
	for(int w = 0; w < kWorkers; w++)
		workers.emplace_back([&, w] {
			for(int i = 0; i < kCalls; i++) {
				written[w][i] = i + 1;
				handoff.Post([&, w, i] {
					elsewhere |= std::this_thread::get_id() != owner;
					seen[w].push_back(written[w][i]);
				});
			}
		});
	for(std::thread& worker : workers)
		worker.join();
	for(const auto& calls : seen)
		EXPECT_TRUE(calls.empty()); // nothing runs before the owner asks

	EXPECT_TRUE(Readable(handoff));
	handoff.RunPosted();
	EXPECT_FALSE(Readable(handoff));
	EXPECT_FALSE(elsewhere);
	for(int w = 0; w < kWorkers; w++)
		EXPECT_EQ(seen[w], written[w]) << "worker " << w;

	handoff.RunPosted(); // woken with nothing waiting: nothing runs again
	for(int w = 0; w < kWorkers; w++)
		EXPECT_EQ(seen[w].size(), size_t(kCalls));
}

TEST(Handoff, ACallPostedByACallRunsOnTheNextWakeUp)
{
	HANDOFF handoff;
	std::vector<int> order;
	handoff.Post([&] {
		order.push_back(1);
		handoff.Post([&] { order.push_back(2); });
	});
	handoff.RunPosted();
	EXPECT_EQ(order, std::vector<int>{1});
	EXPECT_TRUE(Readable(handoff));
	handoff.RunPosted();
	EXPECT_EQ(order, (std::vector<int>{1, 2}));
	EXPECT_FALSE(Readable(handoff));
}

TEST(Handoff, CallsWaitingAtTheEndAreDroppedUnrun)
{
	auto outcome = std::make_shared<int>(0);
	{
		HANDOFF handoff;
		std::thread worker([&handoff, outcome] { handoff.Post([outcome] { ++*outcome; }); });
		worker.join();
		EXPECT_EQ(outcome.use_count(), 2); // the waiting call holds the worker's outcome
	}
	EXPECT_EQ(*outcome, 0);
	EXPECT_EQ(outcome.use_count(), 1); // it went with the hand-off, unrun
}

} // namespace
