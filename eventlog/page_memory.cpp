#include "eventlog/page_memory.h"

#include <cstdint>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "base/huge_pages.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace {

std::uintptr_t PageSize()
{
	static const std::uintptr_t size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
	return size;
}

} // namespace

PAGES::PAGES(size_t size)
{
	if(size == 0)
		return;
	const size_t pages = (size + PageSize() - 1) & ~(PageSize() - 1);
	// Large pages need an aligned start: map more and give back the ends.
	const size_t extra = pages >= kLargePage ? kLargePage : 0;
	void* map = ::mmap(nullptr, pages + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if(map == MAP_FAILED)
		throw std::bad_alloc();
	auto* begin = static_cast<char*>(map);
	if(extra != 0) {
		const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin);
		const size_t head = ((at + kLargePage - 1) & ~(kLargePage - 1)) - at;
		if(head != 0)
			::munmap(begin, head);
		if(extra - head != 0)
			::munmap(begin + head + pages, extra - head);
		begin += head;
	}
	AdviseHugePages(begin, pages);
	PrefaultForWrite(begin, pages);
	data_ = begin;
	size_ = pages;
}

PAGES::~PAGES()
{
	if(data_ != nullptr)
		::munmap(data_, size_);
}

PAGES& PAGES::operator=(PAGES&& other) noexcept
{
	if(this != &other) {
		if(data_ != nullptr)
			::munmap(data_, size_);
		data_ = std::exchange(other.data_, nullptr);
		size_ = std::exchange(other.size_, 0);
	}
	return *this;
}

void PrefaultForWrite(void* at, size_t bytes)
{
	const std::uintptr_t page = PageSize();
	const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
	const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(page - 1);
	if(end > begin)
		(void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
