/*
 * Builds the flat entry list of nested payloads. Open starts a record from the base values, SetKey
 * and ApplyId fill the current one, and ReturnTo makes an earlier record current again. Positions
 * are kept as indexes, which stay valid while the list grows.
 */
#include "coap/payload_records.h"

#include "coap/coap_msg.h"
#include "coap/number_text.h"

std::string_view PayloadText(const COAP_MSG& msg)
{
	std::string_view text = msg.Payload;
	return text.substr(0, text.find('\0'));
}

void PAYLOAD_RECORDS::Append(const COAP_RESOURCE& r)
{
	size_t index = out_.size();
	out_.push_back(r);
	auto level = static_cast<size_t>(r.Level < 0 ? 0 : r.Level);
	if(lastAt_.size() <= level)
		lastAt_.resize(level + 1, kNone);
	lastAt_[level] = index;
	// Levels rise strictly along the chain: after 1, 2, 3, a new level 2 removes the 3 and the old
	// 2.
	while(!chain_.empty() && out_[chain_.back()].Level >= r.Level)
		chain_.pop_back();
	chain_.push_back(index);
	current_ = index;
}

void PAYLOAD_RECORDS::Open(std::int32_t level, bool& inList)
{
	COAP_RESOURCE r;
	r.Level = level;
	while(!chain_.empty() && out_[chain_.back()].Level > level)
		chain_.pop_back();
	// A numbered record at the same level makes this one its next sibling, so Index 2 is followed
	// by 3.
	if(!chain_.empty() && out_[chain_.back()].Level == level && out_[chain_.back()].Index != 0) {
		r.Index = out_[chain_.back()].Index + 1;
		inList = false;
	}
	else if(inList) {
		r.Index = 1;
		inList = false;
	}
	r.Name = base_.Name;
	r.Time = base_.Time;
	r.Unit = base_.Unit;
	r.Value = base_.Value;
	r.ValueKind = base_.ValueKind;
	Append(r);
}

void PAYLOAD_RECORDS::ReturnTo(std::int32_t level)
{
	if(level < 0 || static_cast<size_t>(level) >= lastAt_.size())
		return;
	size_t found = lastAt_[level];
	if(found != kNone && found + 1 != out_.size())
		current_ = found;
}

void PAYLOAD_RECORDS::SetKey(std::string_view key, std::string_view value)
{
	if(HasCurrent())
		CoapSetResourceKey(Current(), key, value, &base_, false, clock_);
}

void PAYLOAD_RECORDS::ApplyId(std::string_view key, std::string_view value, bool alwaysValue)
{
	if(!HasCurrent())
		return;
	std::int64_t n = ScanLeadingInt(key);
	// The time goes to the entry current now, before 5518 may open an entry of its own below.
	// After 5700, it thus dates that reading.
	if(n == kIpsoTimestamp)
		Current().Time = ScanWhole(value);
	bool object = IsIpsoObjectId(n);
	if(!object && !IsIpsoResourceId(n))
		return;
	std::int32_t has = object ? Current().ObjectId : Current().ResourceId;
	// An entry holds one id of each class, so 5700 followed by 5601 gives two entries, while a
	// repeated id reuses its entry.
	if(has != 0 && has != n) {
		COAP_RESOURCE r;
		r.Level = Current().Level;
		r.Index = Current().Index;
		Append(r);
	}
	(object ? Current().ObjectId : Current().ResourceId) = static_cast<std::int32_t>(n);
	if(alwaysValue || (!value.empty() && ((value[0] >= '0' && value[0] <= '9') || value[0] == '-'))) {
		Current().Value = value;
		Current().ValueKind = kValueNumber;
	}
}
