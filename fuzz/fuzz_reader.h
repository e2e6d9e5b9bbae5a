#pragma once

// Takes fields off the front of a fuzz input; a field past the end comes back short.

#include <cstddef>
#include <cstdint>
#include <vector>

class FUZZ_READER {
public:
	FUZZ_READER(const std::uint8_t* data, size_t size) : p_(data), left_(size) {}
	std::uint8_t Byte()
	{
		if(left_ == 0)
			return 0;
		left_--;
		return *p_++;
	}
	std::vector<std::uint8_t> Bytes(size_t n)
	{
		n = n < left_ ? n : left_;
		std::vector<std::uint8_t> out(p_, p_ + n);
		p_ += n;
		left_ -= n;
		return out;
	}
	std::vector<std::uint8_t> Rest() { return Bytes(left_); }

private:
	const std::uint8_t* p_;
	size_t left_;
};
