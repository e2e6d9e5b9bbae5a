#include "security/crypto/random_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/random.h>

RANDOM_STATE RandomState;

namespace {

// Fills the whole buffer from getrandom(2). getrandom blocks only until the kernel pool is
// initialised at boot; it may return fewer bytes than asked for (signals, requests above
// 256 bytes), so it is called until the buffer is full, and EINTR is retried. Any other
// failure ends the process: returning anything would hand out predictable key material.
void FillFromSystem(std::uint8_t* out, size_t len)
{
	while(len > 0) {
		ssize_t n = getrandom(out, len, 0);
		if(n < 0) {
			if(errno == EINTR)
				continue;
			std::fprintf(stderr, "fatal: the system random source failed: %s\n", std::strerror(errno));
			std::abort();
		}
		out += n;
		len -= static_cast<size_t>(n);
	}
}

} // namespace

RANDOM_STATE::RANDOM_STATE()
{
	RandomSeed(*this);
}

void RandomSeed(RANDOM_STATE& state)
{
	std::uint8_t probe[8];
	FillFromSystem(probe, sizeof probe);
	state.ready_ = true;
}

std::uint64_t RandomNext(RANDOM_STATE& state)
{
	std::uint64_t word;
	FillFromSystem(reinterpret_cast<std::uint8_t*>(&word), sizeof word);
	return word;
}

void RandomBytes(RANDOM_STATE& state, std::span<std::uint8_t> out)
{
	FillFromSystem(out.data(), out.size());
}
