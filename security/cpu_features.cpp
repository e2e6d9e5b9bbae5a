#include "security/cpu_features.h"

#include <atomic>

#include <cpuid.h>

namespace {

struct CPU_BITS {
	bool aes = false;
	bool pclmul = false;
	bool sha = false;
};

CPU_BITS ReadCpu()
{
	CPU_BITS bits;
	unsigned a, b, c, d;
	if(__get_cpuid(1, &a, &b, &c, &d)) {
		bool sse41 = c & bit_SSE4_1;
		bits.aes = (c & bit_AES) && sse41;
		bits.pclmul = (c & bit_PCLMUL) && (c & bit_SSSE3);
		if(__get_cpuid_count(7, 0, &a, &b, &c, &d))
			bits.sha = (b & bit_SHA) && sse41;
	}
	return bits;
}

const CPU_BITS& Cpu()
{
	static const CPU_BITS bits = ReadCpu();
	return bits;
}

std::atomic<bool> forcePortable{false};

} // namespace

bool CpuHasAesNi() { return Cpu().aes; }
bool CpuHasPclmul() { return Cpu().pclmul; }
bool CpuHasShaNi() { return Cpu().sha; }

void ForcePortableCrypto(bool on) { forcePortable.store(on, std::memory_order_relaxed); }
bool PortableCryptoForced() { return forcePortable.load(std::memory_order_relaxed); }
