#pragma once

// The process-wide cryptographically secure random generator. Every word comes straight
// from the operating system's source (getrandom(2)); there is no state in the process that
// could be predicted, copied into a child or shared wrongly between threads, so concurrent
// calls each get their own fresh word without a lock.

#include <cstddef>
#include <cstdint>
#include <span>

class RANDOM_STATE {
public:
	RANDOM_STATE();
	RANDOM_STATE(const RANDOM_STATE&) = delete;
	RANDOM_STATE& operator=(const RANDOM_STATE&) = delete;

	// True once the source answered (RandomSeed).
	bool Ready() const { return ready_; }

private:
	friend void RandomSeed(RANDOM_STATE& state);
	bool ready_ = false;
};

// The one generator; made ready during static initialisation.
extern RANDOM_STATE RandomState;

// RandomSeed makes the generator ready: it draws from the system source once to prove that
// the source works. A source that cannot be used ends the process with a message: nothing
// may go on with predictable data.
void RandomSeed(RANDOM_STATE& state);

// RandomNext returns the next 64-bit word of the system source. Thread-safe. It never
// returns a word that did not come from the source (see RandomSeed for failure).
std::uint64_t RandomNext(RANDOM_STATE& state);

// RandomBytes fills `out` from the system source, with the same guarantees.
void RandomBytes(RANDOM_STATE& state, std::span<std::uint8_t> out);
