// DER from certificates and keys comes from peers and files: walking any input as a tree
// of elements must stay inside it, and a tree that parses must re-encode (with minimal
// lengths) to bytes that parse to the same tree again.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "security/pki/der.h"

namespace {

// Re-encodes the elements in [p, end); constructed ones recursively. False when the
// input is not a complete sequence of elements.
bool Reencode(DER_POS p, DER_POS end, std::string& out, int depth)
{
	if(depth > 32)
		return false;
	while(p < end) {
		std::uint8_t tag = *p;
		DER_POS content, contentEnd;
		DER_POS next = DerEnter(p, end, tag, content, contentEnd);
		if(!next)
			return false;
		std::string inner;
		bool constructed = (tag & 0x20) != 0;
		if(constructed) {
			if(!Reencode(content, contentEnd, inner, depth + 1))
				return false;
		}
		else {
			inner.assign(reinterpret_cast<const char*>(content), static_cast<std::size_t>(contentEnd - content));
		}
		DerWriteTlv(out, tag, inner);
		p = next;
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	// The primitive readers on the raw input.
	std::uint32_t len;
	(void)DerReadLength(data, data + size, len);
	std::int32_t value, budget = 8;
	std::uint64_t big;
	std::string text, oid;
	bool flag;
	(void)DerReadInt(data, data + size, value, 4);
	(void)DerReadUInt64(data, data + size, big, &budget);
	(void)DerReadValue(data, data + size,
	                   DER_VALUE_OUT{.boolean = &flag, .integer = &value, .text = &text, .identifier = &oid});

	std::string once;
	if(!Reencode(data, data + size, once, 0))
		return 0;
	std::string twice;
	auto begin = reinterpret_cast<DER_POS>(once.data());
	if(once.size() > size || !Reencode(begin, begin + once.size(), twice, 0) || twice != once)
		std::abort();
	return 0;
}
