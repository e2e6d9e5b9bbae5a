#include "devices/coap_path.h"

#include <algorithm>
#include <cstring>
#include <ostream>

void COAP_PATH::Reserve(std::size_t size)
{
	if(size <= capacity_)
		return;
	// Whole 16-byte blocks, zeroed: the encoder reads the last block as a whole.
	const std::size_t capacity = (std::max<std::size_t>(size, 2 * std::size_t{capacity_}) + 15) & ~std::size_t{15};
	char* grown = new char[capacity]();
	std::memcpy(grown, data(), size_);
	delete[] heap_;
	heap_ = grown;
	capacity_ = static_cast<std::uint32_t>(capacity);
}

void COAP_PATH::assign(std::string_view text)
{
	// A text inside this path's own storage always fits it, so it is never freed here.
	Reserve(text.size());
	if(!text.empty())
		std::memmove(Storage(), text.data(), text.size());
	size_ = static_cast<std::uint32_t>(text.size());
}

COAP_PATH& COAP_PATH::Grow(std::string_view text)
{
	const auto at = reinterpret_cast<std::uintptr_t>(text.data());
	const auto own = reinterpret_cast<std::uintptr_t>(data());
	if(at >= own && at < own + capacity_) {
		// A piece of this very path, which the growth frees: copied first.
		return append(std::string(text));
	}
	Reserve(size_ + text.size());
	return append(text);
}

std::ostream& operator<<(std::ostream& os, const COAP_PATH& path)
{
	return os << path.view();
}
