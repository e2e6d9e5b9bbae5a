#include "tests/support/fake_clock.h"

LOCAL_TIME FAKE_CLOCK::LocalNow() const
{
	return pinned_ ? local_ : LocalTimeOf(unix_);
}

void FAKE_CLOCK::Advance(std::int64_t seconds)
{
	unix_ += seconds;
	mono_ += seconds * 1000;
	pinned_ = false;
}
