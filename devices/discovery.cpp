#include "devices/discovery.h"

DISCOVERY Discovery;

void DISCOVERY::Open(bool) {}
void DISCOVERY::Close() {}
void DISCOVERY::Poll() {}
void DISCOVERY::Tick() {}
void DISCOVERY::SendPoll() {}

int DISCOVERY::GetDiscoverCount() const
{
	std::lock_guard guard(lock_);
	auto it = stored_.find("Discovers");
	return it != stored_.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

void DISCOVERY::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring())
		io.Out() = stored_;
	else
		stored_ = io.Value();
}
