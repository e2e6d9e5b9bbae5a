// The About box's worked-out texts, and signals turned into bytes for the event loop.

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>

#include "app/core/about_text.h"
#include "app/core/signal_pipe.h"

namespace {

// Compares formatted versions and build dates with fixed texts, then sends real signals through
// the one pipe of the process: CatchSignals must come first, raise fills the pipe, and TakeSignal
// empties it one signal at a time until it gives 0.
TEST(AboutText, VersionAndBuildDate)
{
	EXPECT_EQ(VersionText(1, 2), "Version 1.02");
	EXPECT_EQ(VersionText(2, 13), "Version 2.13");
	const struct {
		const char* compiler;
		const char* shown;
	} kDates[] = {
	    {"Mar 18 2024", "18 Mar 2024"},
	    {"Mar  8 2024", "8 Mar 2024"},
	    {"Dec 31 1999", "31 Dec 1999"},
	    {"garbage", "garbage"},
	    {"", ""},
	};
	for(const auto& d : kDates)
		EXPECT_EQ(BuildDateText(d.compiler), d.shown) << d.compiler;
}

TEST(SignalPipe, ASignalWaitsOnThePipeUntilTaken)
{
	const int fd = CatchSignals({SIGUSR1, SIGUSR2});
	ASSERT_GE(fd, 0);
	EXPECT_EQ(CatchSignals({SIGUSR2}), fd) << "one pipe for the process";
	EXPECT_EQ(TakeSignal(), 0) << "nothing waits yet";

	ASSERT_EQ(raise(SIGUSR1), 0); // caught: the process goes on
	ASSERT_EQ(raise(SIGUSR2), 0);
	pollfd p = {fd, POLLIN, 0};
	ASSERT_EQ(poll(&p, 1, 1000), 1);
	// raise returns only after the handler has run, so SIGUSR1 is in the pipe ahead of SIGUSR2.
	EXPECT_EQ(TakeSignal(), SIGUSR1);
	EXPECT_EQ(TakeSignal(), SIGUSR2);
	EXPECT_EQ(TakeSignal(), 0);
	// Signal actions belong to the whole process, so the default ones are put back.
	signal(SIGUSR1, SIG_DFL);
	signal(SIGUSR2, SIG_DFL);
}

} // namespace
