// One rules pass (what every device change costs): 1,000 rules over 500 devices of the
// device list, a mix of device conditions with hysteresis, time windows and "and" chains,
// in the steady state where no action needs to be sent. Goal: under 1 ms a pass.

#include <benchmark/benchmark.h>

#include "automation/rules.h"
#include "devices/device_list.h"

namespace {

constexpr int kDevices = 500, kRules = 1000;

void Populate(RULES& rules)
{
	if(DeviceList.GetCount() == 0)
		for(int d = 0; d < kDevices; d++) {
			DEVICE* dev = DeviceList.Add();
			dev->Cfg.Name = "Device " + std::to_string(d);
			for(int c = 0; c < 2; c++) {
				DEVICE_CTRL& ctrl = dev->AddCtrl();
				ctrl.Cfg.Name = c == 0 ? "sensor" : "relay";
				ctrl.State = 1;
				ctrl.Value = 30.5;
				ctrl.LastUpdate = 1'800'000'000;
			}
		}
	for(int i = 0; i < kRules; i++) {
		DEVICE* dev = DeviceList.Get(i % kDevices);
		RULE r;
		if(i % 4 == 3) {
			r.Condition.Type = RULE_COND_TIME;
			r.Condition.StartTime = (i * 97) % 86400;
			r.Condition.Duration = 3600;
			r.Condition.Condition = RULE_OUTSIDE;
		}
		else {
			r.Condition.Type = RULE_COND_DEVICE;
			r.Condition.Dev = {dev->ID, 0, dev->Ctrls[0].ID, 0};
			r.Condition.Condition = RULE_GREATER;
			r.Condition.Level = 25;
			r.Condition.Hysteresis = 1;
		}
		r.Condition.More = i % 10 == 4 ? RULE_AND : RULE_DO;
		r.Action.Dev = {dev->ID, 0, dev->Ctrls[1].ID, 0};
		r.Action.Action = RULE_ON; // the relay is on already: nothing to send
		rules.Append(r);
	}
}

void BM_RulesPass(benchmark::State& state)
{
	RULES rules;
	Populate(rules);
	LOCAL_TIME now{2026, 12, 14, 12, 0, 0, 1};
	rules.Evaluate(now); // positions cached, latches set
	for(auto _ : state)
		rules.Evaluate(now);
	state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_RulesPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
