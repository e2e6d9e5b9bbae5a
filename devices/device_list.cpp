#include "devices/device_list.h"

DEVICE_LIST DeviceList;

int DEVICE_LIST::GetCount() const
{
	std::lock_guard guard(lock_);
	return static_cast<int>(stored_.size());
}

void DEVICE_LIST::StartAll() {}

void DEVICE_LIST::PollAll()
{
	std::lock_guard guard(lock_);
	changed_ = false;
}

void DEVICE_LIST::TickAll() {}

void DEVICE_LIST::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring()) {
		io.Out() = stored_;
		return;
	}
	if(io.Value().is_array())
		stored_ = io.Value();
	else
		io.Fail("expected an array");
}

void JsonizeValue(JsonIO& io, DEVICE_LIST& list) { list.Jsonize(io); }
