#pragma once

#include "base/clock.h"

// A clock the test sets and advances. Local time is derived from UnixNow in the zone of
// the process unless the test pins it with SetLocal.
class FAKE_CLOCK final : public CLOCK {
public:
	explicit FAKE_CLOCK(std::int64_t unixNow = 1'800'000'000) : unix_(unixNow) {}

	std::int64_t UnixNow() const override { return unix_; }
	LOCAL_TIME LocalNow() const override;
	std::int64_t MonotonicMs() const override { return mono_; }

	// Moves wall and monotonic time on together.
	void Advance(std::int64_t seconds);
	// Sets the wall clock (as a user or NTP would); the monotonic clock does not move.
	void SetUnix(std::int64_t unixNow)
	{
		unix_ = unixNow;
		pinned_ = false;
	}
	// Pins the local civil time the clock reports (until SetUnix or Advance).
	void SetLocal(const LOCAL_TIME& local)
	{
		local_ = local;
		pinned_ = true;
	}
	void AdvanceMs(std::int64_t ms) { mono_ += ms; }

private:
	std::int64_t unix_;
	std::int64_t mono_ = 1'000'000;
	LOCAL_TIME local_;
	bool pinned_ = false;
};
