#include "security/crypto/cpu_features.h"

#include <atomic>
#include <cstdint>

#include <cpuid.h>

namespace {

struct CPU_BITS {
	bool aes = false;
	bool pclmul = false;
	bool sha = false;
	bool mulxAdx = false;
	bool avx2 = false;
	bool avx512Ifma = false;
};

// XCR0: the register states the operating system saves on a context switch.
std::uint64_t SavedStates()
{
	unsigned a, b, c, d;
	if(!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
		return 0;
	std::uint32_t lo, hi;
	__asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
	return static_cast<std::uint64_t>(hi) << 32 | lo;
}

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
	// SSE, AVX, the opmask registers and both halves of the ZMM registers.
	constexpr std::uint64_t kZmmStates = 0xE6;
	if(__get_cpuid_count(7, 0, &a, &b, &c, &d))
		bits.avx512Ifma = (b & bit_AVX512F) && (b & bit_AVX512VL) && (b & bit_AVX512IFMA) &&
		                  (SavedStates() & kZmmStates) == kZmmStates;
	return bits;
}

CPU_BITS& Cpu()
{
	static CPU_BITS bits = ReadCpu();
	return bits;
}

std::atomic<bool> forcePortable{false};
std::atomic<bool> forgoAvx512{false};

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
bool CpuHasAvx512Ifma()
{
	return Cpu().avx512Ifma;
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

void ForgoAvx512(bool on)
{
	forgoAvx512.store(on, std::memory_order_relaxed);
}
bool Avx512Forgone()
{
	return forgoAvx512.load(std::memory_order_relaxed);
}
