// ReadSampleFile on a one-million-line sample file (a few lines out of order, as SenML
// record times make them), beside the plainest reading of the same file: std::getline
// with strtod, no time parsing and no sorting.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "devices/averages.h"
#include "devices/sample_file.h"

namespace {

const std::string& SampleFile()
{
	static const std::string path = [] {
		std::string p = (std::filesystem::temp_directory_path() / "ferrowick_bench_samples.Data").string();
		std::ofstream out(p, std::ios::binary | std::ios::trunc);
		std::int64_t t = CivilSeconds(LOCAL_TIME{2026, 1, 1, 0, 0, 0, 4});
		std::string block;
		for(int i = 0; i < 1'000'000; i++) {
			std::int64_t at = t + i * 7 - (i % 1000 == 0 ? 600 : 0);
			block += SampleLine(CivilTime(at), (i % 5000) * 0.25 - 300);
			if(block.size() > (1 << 20)) {
				out << block;
				block.clear();
			}
		}
		out << block;
		return p;
	}();
	return path;
}

void BM_ReadSamples(benchmark::State& state)
{
	const std::string& path = SampleFile();
	for(auto _ : state) {
		double hi = 0, lo = 0;
		auto points = ReadSampleFile(path, hi, lo);
		if(points.size() != 1'000'000)
			state.SkipWithError("wrong count");
		benchmark::DoNotOptimize(points.data());
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}

void BM_GetlineStrtod(benchmark::State& state)
{
	const std::string& path = SampleFile();
	for(auto _ : state) {
		std::ifstream in(path);
		std::string line;
		double sum = 0;
		while(std::getline(in, line)) {
			size_t tab = line.find('\t');
			if(tab != std::string::npos)
				sum += std::strtod(line.c_str() + tab + 1, nullptr);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}

} // namespace

BENCHMARK(BM_ReadSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetlineStrtod)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ec;
	std::filesystem::remove(std::filesystem::temp_directory_path() / "ferrowick_bench_samples.Data", ec);
	return 0;
}
