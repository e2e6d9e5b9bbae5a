/*
 * Judges sequence numbers modulo 2^24, with arrival time as fallback, against state that Take
 * updates only on acceptance.
 */
#include "devices/observe_order.h"

namespace {

constexpr std::uint32_t kSeqMask = 0xFFFFFF;
constexpr std::uint32_t kHalfRange = 1u << 23;
constexpr std::int64_t kWindowMs = 128'000;

} // namespace

bool ObserveNewer(std::uint32_t v1, std::int64_t t1Ms, std::uint32_t v2, std::int64_t t2Ms)
{
	v1 &= kSeqMask;
	v2 &= kSeqMask;
	// After 0xFFFFFE, 1 counts as newer: the difference 0xFFFFFD exceeds half the range, meaning a
	// wrap.
	return (v1 < v2 && v2 - v1 < kHalfRange) || (v1 > v2 && v1 - v2 > kHalfRange) || t2Ms > t1Ms + kWindowMs;
}

bool OBSERVE_ORDER::Take(std::uint32_t seq, std::int64_t nowMs)
{
	if(Seen && !ObserveNewer(Last, LastMs, seq, nowMs))
		return false;
	Seen = true;
	Last = seq & kSeqMask;
	LastMs = nowMs;
	return true;
}
