// Program text comes from imported files: compiling must never crash, every compiled
// operand and jump must stay inside its tables, compiling is repeatable, and a few slices
// of the result always end.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/basic.h"
#include "automation/basic_compiler.h"

namespace {

// Each slice is 100 ms later on the monotonic clock, so sleeps end.
class STEP_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override { return 1'800'000'000 + mono_ / 1000; }
	LOCAL_TIME LocalNow() const override { return {2026, 12, 14, 23, 59, 59, 1}; }
	std::int64_t MonotonicMs() const override { return mono_; }
	void Step() { mono_ += 100; }

private:
	std::int64_t mono_ = 0;
};

bool Inside(const BASIC_OPERAND& op, const BASIC_IMAGE& image)
{
	auto in = [&](size_t size) { return op.Value >= 0 && static_cast<size_t>(op.Value) < size; };
	switch(op.Kind) {
	case BK_NUM_VAR: return in(image.NumVarNames.size()) || (op.Value == 0 && image.NumVarNames.empty());
	case BK_NUM_TEMP: return in(image.NumTemps);
	case BK_STR_VAR: return in(image.StrVarNames.size());
	case BK_STR_TEMP: return in(image.StrTemps);
	case BK_STR_CONST: return in(image.StrConsts.size());
	case BK_NUM_CONST: return in(image.NumConsts.size());
	case BK_IMMEDIATE: return true;
	default: return false;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	BASIC_IMAGE image, again;
	std::string error, error2;
	bool ok = BasicCompile(text, image, error);
	if(ok != BasicCompile(text, again, error2) || error != error2 || image.Program != again.Program)
		std::abort();
	if(!ok) {
		if(error.empty())
			std::abort();
		return 0;
	}
	for(const BASIC_INSTRUCTION& ins : image.Program) {
		if(!Inside(ins.A, image) || !Inside(ins.B, image) || !Inside(ins.C, image))
			std::abort();
		if(ins.Target < 0 || static_cast<size_t>(ins.Target) > image.Program.size())
			std::abort();
	}
	STEP_CLOCK clock;
	BASIC basic(clock, DeviceListAccess());
	if(!basic.Load(text, error))
		std::abort();
	for(int i = 0; i < 30; i++) {
		basic.Tick();
		clock.Step();
	}
	return 0;
}
