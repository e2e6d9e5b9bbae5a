#pragma once

// Bookkeeping shared by the JSON and XML payload scanners: the growing list of entries
// with their nesting levels, kept so that finding a record's siblings and the record to
// return to after a closing brace costs constant time, not a search back over the list.

#include <cstdint>
#include <string_view>
#include <vector>

#include "coap/coap_payload.h"

// The payload as the scanners read it: a text up to its first zero byte.
std::string_view PayloadText(const COAP_MSG& msg);

class PAYLOAD_RECORDS {
public:
	PAYLOAD_RECORDS(std::vector<COAP_RESOURCE>& out, const CLOCK& clock) : out_(out), clock_(clock) {}

	bool HasCurrent() const { return current_ != kNone; }
	COAP_RESOURCE& Current() { return out_[current_]; }
	void ClearCurrent() { current_ = kNone; }

	// Opens a record at `level` (an object, a SenML record): its Index continues the list
	// of the nearest earlier sibling at the same level, or starts one at 1 when `inList`
	// is set (which is then cleared); it takes the base values and becomes current.
	void Open(std::int32_t level, bool& inList);

	// After a closing brace: the nearest earlier record at `level` becomes current; when
	// there is none the current record stays.
	void ReturnTo(std::int32_t level);

	// Applies key/value to the current record (if any) through CoapSetResourceKey.
	void SetKey(std::string_view key, std::string_view value);

	// Applies the IPSO id named by `key` with its value to the current record (if any):
	// 5518 sets Time; an object or resource id that differs from the one the record
	// already has starts a new record at the same Level and Index. The value becomes the
	// record's number when `alwaysValue` or it begins with a digit or "-".
	void ApplyId(std::string_view key, std::string_view value, bool alwaysValue);

private:
	static constexpr size_t kNone = static_cast<size_t>(-1);
	void Append(const COAP_RESOURCE& r);

	std::vector<COAP_RESOURCE>& out_;
	const CLOCK& clock_;
	COAP_RESOURCE base_;
	size_t current_ = kNone;
	// lastAt_[level]: the last record appended at that level.
	std::vector<size_t> lastAt_;
	// Records with strictly rising levels, each the last record at or above its level:
	// the top entry at or below a level is the first record a backward search meets.
	std::vector<size_t> chain_;
};
