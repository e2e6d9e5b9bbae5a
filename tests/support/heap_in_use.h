#pragma once

// The bytes the program's heap holds right now: allocated and not yet freed. Under
// AddressSanitizer this is the sanitizer's own count: freed blocks wait in its quarantine
// and stay resident, so the resident size would not show what a structure keeps.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_IN_USE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_IN_USE_ASAN 1
#endif
#endif

#if defined(HEAP_IN_USE_ASAN)
// The sanitizer runtime's count (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

inline std::size_t HeapInUse()
{
#if defined(HEAP_IN_USE_ASAN)
	return __sanitizer_get_current_allocated_bytes();
#else
	return mallinfo2().uordblks;
#endif
}
