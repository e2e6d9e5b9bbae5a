// Rules export files are read from disk: importing must never crash; what imports must
// write, import and write again to the same document; a pass over the rules (no devices)
// must end.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/rules.h"
#include "base/json_tree.h"

namespace {

class FIXED_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override { return 1'800'000'000; }
	LOCAL_TIME LocalNow() const override { return {2026, 12, 14, 23, 59, 59, 1}; }
	std::int64_t MonotonicMs() const override { return 5'000'000; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	FIXED_CLOCK clock;
	RULES rules(clock, DeviceListAccess());
	std::string error;
	if(!rules.Import(text, error)) {
		if(error.empty() || rules.GetCount() != 0)
			std::abort();
		return 0;
	}
	std::string written = DumpJson(StoreAsJson(rules));
	RULES again(clock, DeviceListAccess());
	if(!again.Import(written, error) || DumpJson(StoreAsJson(again)) != written)
		std::abort();
	rules.Evaluate(clock.LocalNow());
	rules.SecondTick(clock.LocalNow());
	rules.ClockJump(-3600);
	rules.SecondTick({2026, 12, 15, 0, 0, 0, 2});
	return 0;
}
