#pragma once

// Large stores filled once (a file read whole, a parser's buffers, the log list's text
// blocks) fault in page by page as they are first written, and on a virtual machine each
// fault costs far more than the write. AdviseHugePages asks for 2 MiB pages for the whole
// such pages inside a range: one fault per 2 MiB. A hint only; smaller ranges, and systems
// without large pages, keep their usual pages.

#include <cstddef>

inline constexpr size_t kHugePage = size_t{2} << 20;

void AdviseHugePages(const void* at, size_t bytes);
