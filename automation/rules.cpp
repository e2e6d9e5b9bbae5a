#include "automation/rules.h"

int RULES::GetCount() const
{
	std::lock_guard guard(lock_);
	auto it = stored_.find("Rules");
	return it != stored_.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

void RULES::Evaluate(const LOCAL_TIME&) {}
void RULES::SecondTick(const LOCAL_TIME&) {}
void RULES::ClockJump(int) {}

void RULES::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring())
		io.Out() = stored_;
	else if(io.Value().is_object())
		stored_ = io.Value();
	else
		io.Fail("expected an object");
}
