// CoapParsePayload on large payloads beside nlohmann's parser on the same JSON: a 1 MB
// SenML pack, and nesting built to make a backward search over the records quadratic
// (each level closes its child and opens a sibling). The sizes show that time grows
// linearly with the payload.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "coap/coap_msg.h"
#include "coap/coap_payload.h"

namespace {

std::string Senml(size_t bytes)
{
	std::string s = "[{\"bn\":\"urn:dev:ow:10e2073a0108006:\",\"bt\":1.276020076001e+09,\"bu\":\"A\"}";
	for(int i = 0; s.size() < bytes; i++)
		s += ",{\"n\":\"current" + std::to_string(i % 100) + "\",\"t\":-" + std::to_string(i % 60) +
		     ",\"v\":" + std::to_string(i % 1000) + "." + std::to_string(i % 7) + "}";
	return s + "]";
}

std::string Nesting(size_t bytes)
{
	size_t depth = bytes / 13;
	std::string s;
	for(size_t i = 0; i < depth; i++)
		s += "{\"3311\":";
	s += "1";
	for(size_t i = 0; i < depth; i++)
		s += ",\"b\":{}}";
	return s;
}

void RunOurs(benchmark::State& state, const std::string& payload, int format)
{
	COAP_MSG m;
	m.Format = format;
	m.Payload = payload;
	std::vector<COAP_RESOURCE> out;
	for(auto _ : state) {
		CoapParsePayload(m, out);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
	state.SetComplexityN(static_cast<std::int64_t>(payload.size()));
}

void RunNlohmann(benchmark::State& state, const std::string& payload)
{
	for(auto _ : state) {
		auto j = nlohmann::json::parse(payload, nullptr, false);
		benchmark::DoNotOptimize(j);
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
	state.SetComplexityN(static_cast<std::int64_t>(payload.size()));
}

void BM_SenmlOurs(benchmark::State& state)
{
	RunOurs(state, Senml(state.range(0)), kFmtSenmlJson);
}
void BM_SenmlNlohmann(benchmark::State& state)
{
	RunNlohmann(state, Senml(state.range(0)));
}
void BM_NestingOurs(benchmark::State& state)
{
	RunOurs(state, Nesting(state.range(0)), kFmtJson);
}
void BM_NestingNlohmann(benchmark::State& state)
{
	RunNlohmann(state, Nesting(state.range(0)));
}

} // namespace

BENCHMARK(BM_SenmlOurs)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_SenmlNlohmann)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_NestingOurs)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_NestingNlohmann)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
