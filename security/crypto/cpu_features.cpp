#include "security/crypto/cpu_features.h"

#include <atomic>

#include <cpuid.h>

namespace {

struct CPU_BITS {
	bool aes = false;
	bool pclmul = false;
	bool sha = false;
	bool mulxAdx = false;
	bool avx2 = false;
};

CPU_BITS ReadCpu()
{
	CPU_BITS bits;
	__builtin_cpu_init();
	const bool sse41 = __builtin_cpu_supports("sse4.1");
	bits.aes = __builtin_cpu_supports("aes") && sse41;
	bits.pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
	// The SHA extensions have no __builtin_cpu_supports name in every compiler we build
	// with (clang 14): CPUID leaf 7, EBX bit 29.
	unsigned a, b, c, d;
	if(__get_cpuid_count(7, 0, &a, &b, &c, &d))
		bits.sha = (b & bit_SHA) && sse41;
	// ADX has no __builtin_cpu_supports name in clang 14 either: leaf 7, EBX bit 19.
	if(__get_cpuid_count(7, 0, &a, &b, &c, &d))
		bits.mulxAdx = (b & bit_ADX) && __builtin_cpu_supports("bmi2");
	bits.avx2 = __builtin_cpu_supports("avx2");
	return bits;
}

CPU_BITS& Cpu()
{
	static CPU_BITS bits = ReadCpu();
	return bits;
}

std::atomic<bool> forcePortable{false};

} // namespace

bool CpuHasAesNi()
{
	return Cpu().aes;
}
bool CpuHasPclmul()
{
	return Cpu().pclmul;
}
bool CpuHasShaNi()
{
	return Cpu().sha;
}

bool CpuHasMulxAdx()
{
	return Cpu().mulxAdx;
}
bool CpuHasAvx2()
{
	return Cpu().avx2;
}

void AssumeMulxAdx()
{
	Cpu().mulxAdx = true;
}

void ForcePortableCrypto(bool on)
{
	forcePortable.store(on, std::memory_order_relaxed);
}
bool PortableCryptoForced()
{
	return forcePortable.load(std::memory_order_relaxed);
}
