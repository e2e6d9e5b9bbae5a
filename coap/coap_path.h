#pragma once

// COAP_PATH: the Uri-Path of a CoAP message as text ("/3311/0/5850"), held inside the
// message up to kInline bytes and on the heap beyond. Its storage can always be read in
// whole 16-byte blocks: at least kInline bytes, and the size rounded up to 16. The encoder
// reads the path that way, a block at a time, whatever its length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class COAP_PATH {
public:
	static constexpr std::size_t kInline = 32;

	COAP_PATH() = default;
	explicit COAP_PATH(std::string_view text) { assign(text); }
	COAP_PATH(const COAP_PATH& other) { assign(other); }
	COAP_PATH(COAP_PATH&& other) noexcept { Take(other); }
	COAP_PATH& operator=(const COAP_PATH& other)
	{
		assign(other);
		return *this;
	}
	COAP_PATH& operator=(COAP_PATH&& other) noexcept
	{
		if(this != &other) {
			delete[] heap_;
			heap_ = nullptr;
			Take(other);
		}
		return *this;
	}
	COAP_PATH& operator=(std::string_view text)
	{
		assign(text);
		return *this;
	}
	~COAP_PATH() { delete[] heap_; }

	[[nodiscard]] const char* data() const { return heap_ != nullptr ? heap_ : inline_; }
	[[nodiscard]] std::size_t size() const { return size_; }
	[[nodiscard]] bool empty() const { return size_ == 0; }
	[[nodiscard]] const char* begin() const { return data(); }
	[[nodiscard]] const char* end() const { return data() + size_; }
	[[nodiscard]] std::string_view view() const { return {data(), size_}; }
	operator std::string_view() const { return view(); }
	[[nodiscard]] std::string str() const { return std::string(view()); }

	void clear() { size_ = 0; }
	void assign(std::string_view text)
	{
		// A text inside this path's own storage always fits it, so it is never freed here.
		Reserve(text.size());
		if(!text.empty())
			std::memmove(Storage(), text.data(), text.size());
		size_ = static_cast<std::uint32_t>(text.size());
	}
	COAP_PATH& append(std::string_view text)
	{
		if(size_ + text.size() > capacity_) [[unlikely]]
			return Grow(text);
		if(!text.empty())
			std::memcpy(Storage() + size_, text.data(), text.size());
		size_ += static_cast<std::uint32_t>(text.size());
		return *this;
	}
	COAP_PATH& operator+=(std::string_view text) { return append(text); }
	void push_back(char c)
	{
		if(size_ == capacity_) [[unlikely]] {
			Grow(std::string_view(&c, 1));
			return;
		}
		Storage()[size_++] = c;
	}

	friend bool operator==(const COAP_PATH& a, const COAP_PATH& b) { return a.view() == b.view(); }
	friend bool operator==(const COAP_PATH& a, std::string_view b) { return a.view() == b; }

private:
	char* Storage() { return heap_ != nullptr ? heap_ : inline_; }
	// Grows the storage to hold `size` bytes, keeping the text.
	void Reserve(std::size_t size)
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
	// Appends `text`, which does not fit the storage as it is.
	COAP_PATH& Grow(std::string_view text)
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
	// Takes the text of `other`, which is left empty.
	void Take(COAP_PATH& other) noexcept
	{
		size_ = other.size_;
		heap_ = other.heap_;
		capacity_ = other.capacity_;
		if(heap_ == nullptr)
			std::memcpy(inline_, other.inline_, kInline);
		other.heap_ = nullptr;
		other.capacity_ = kInline;
		other.size_ = 0;
	}

	char* heap_ = nullptr;
	std::uint32_t size_ = 0;
	std::uint32_t capacity_ = kInline;
	char inline_[kInline] = {};
};

inline std::ostream& operator<<(std::ostream& os, const COAP_PATH& path)
{
	return os << path.view();
}
