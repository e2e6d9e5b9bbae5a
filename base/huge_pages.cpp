#include "base/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

void AdviseHugePages(const void* at, size_t bytes)
{
	const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at);
	const std::uintptr_t begin = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
	const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePage - 1};
	if(end > begin)
		(void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
