#pragma once

// Which processor extensions the primitives may use. The answer of the processor is read
// once per process; tests can force every primitive onto its portable path to prove that
// both paths give the same results.

enum class CRYPTO_PATH {
	kPortable, // plain C++ for every processor
	kHardware, // AES-NI, PCLMULQDQ, the SHA extensions, MULX/ADX, AVX2 or AVX-512 IFMA
};

// CpuHasAesNi: the processor has AES-NI and SSE4.1 (CPUID leaf 1, ECX bits 25 and 19).
bool CpuHasAesNi();
// CpuHasPclmul: the processor has PCLMULQDQ and SSSE3 (CPUID leaf 1, ECX bits 1 and 9).
bool CpuHasPclmul();
// CpuHasShaNi: the processor has the SHA extensions and SSE4.1 (CPUID leaf 7, EBX bit 29).
bool CpuHasShaNi();
// CpuHasMulxAdx: the processor has MULX (BMI2) and ADCX/ADOX (ADX) (CPUID leaf 7, EBX bits
// 8 and 19).
bool CpuHasMulxAdx();
// CpuHasAvx2: the processor has AVX2 and the operating system saves the YMM registers.
bool CpuHasAvx2();
// CpuHasAvx512Ifma: the processor has AVX-512 F, VL and IFMA (CPUID leaf 7, EBX bits 16, 31
// and 21) and the operating system saves the ZMM and mask registers (XCR0 bits 1, 2, 5-7).
bool CpuHasAvx512Ifma();

// AssumeMulxAdx: treat MULX and ADX as present. For the constant-time check under
// Valgrind, whose virtual processor runs them without announcing them.
void AssumeMulxAdx();

// ForcePortableCrypto: while on, every primitive chooses its portable path the next time it
// selects one (an AES key schedule, a GCM key, each digest update). For tests.
void ForcePortableCrypto(bool on);
bool PortableCryptoForced();
// ForgoAvx512: while on, primitives with an AVX-512 path take their next best one (MULX/ADX
// or AVX2). For tests of that path on processors that have AVX-512.
void ForgoAvx512(bool on);
bool Avx512Forgone();

// The path each primitive selects now.
inline bool UseAesNi()
{
	return !PortableCryptoForced() && CpuHasAesNi();
}
inline bool UsePclmul()
{
	return !PortableCryptoForced() && CpuHasPclmul() && CpuHasAesNi();
}
inline bool UseShaNi()
{
	return !PortableCryptoForced() && CpuHasShaNi();
}
inline bool UseMulxAdx()
{
	return !PortableCryptoForced() && CpuHasMulxAdx();
}
inline bool UseAvx2()
{
	return !PortableCryptoForced() && CpuHasAvx2();
}
inline bool UseAvx512Ifma()
{
	return !PortableCryptoForced() && !Avx512Forgone() && CpuHasAvx512Ifma();
}
