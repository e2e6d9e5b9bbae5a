#pragma once

// Memory for large stores filled once in order. Every first write to a fresh page costs a
// page fault, and on a virtual machine far more than the write; PAGES of 2 MiB and more
// take large pages where the system offers them (one fault per 2 MiB), and
// PrefaultForWrite puts the pages of a range in place in one call. Both are hints only:
// without them the pages fault in one by one as they are written.

#include <cstddef>

#include "base/huge_pages.h"

inline constexpr size_t kLargePage = kHugePage;

// PAGES owns `size` bytes of zeroed memory mapped for this process alone.
class PAGES {
public:
	PAGES() = default;
	explicit PAGES(size_t size); // throws std::bad_alloc
	~PAGES();
	PAGES(PAGES&& other) noexcept : data_(other.data_), size_(other.size_)
	{
		other.data_ = nullptr;
		other.size_ = 0;
	}
	PAGES& operator=(PAGES&& other) noexcept;
	PAGES(const PAGES&) = delete;
	PAGES& operator=(const PAGES&) = delete;

	char* data() const { return data_; }
	size_t size() const { return size_; }
	explicit operator bool() const { return data_ != nullptr; }

private:
	char* data_ = nullptr;
	size_t size_ = 0;
};

void PrefaultForWrite(void* at, size_t bytes);
