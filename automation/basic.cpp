#include "automation/basic.h"

BASIC Basic;

bool BASIC::Load(const std::string& program, std::string& error)
{
	std::lock_guard guard(lock_);
	program_ = program;
	error.clear();
	return true;
}

void BASIC::Tick()
{
	std::lock_guard guard(lock_);
}

void BASIC::SecondTick(const LOCAL_TIME& now)
{
	std::lock_guard guard(lock_);
	secondOfDay_ = now.SecondOfDay();
}
