// The BASIC runtime against Debian's bwbasic interpreter on the same program: nested FOR
// loops with arithmetic and string functions. Ours runs slice after slice (as the 100 ms
// tick would, without the waits) until END; bwbasic runs the program file as a process.
// Both report the time of one whole program run; the sums are checked to agree.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "automation/basic.h"

namespace {

constexpr int kOuter = 200, kInner = 100;

const std::string kOurs = "s = 0\n"
                          "FOR i = 1 TO " +
                          std::to_string(kOuter) +
                          "\n"
                          "FOR j = 1 TO " +
                          std::to_string(kInner) +
                          "\n"
                          "s = s + i * j / 7 - j\n"
                          "t = MID \"automation\" 2 5\n"
                          "n = LEN t\n"
                          "s = s + n\n"
                          "NEXT j\n"
                          "NEXT i\n"
                          "END\n";

const std::string kTheirs = "10 S = 0\n"
                            "20 FOR I = 1 TO " +
                            std::to_string(kOuter) +
                            "\n"
                            "30 FOR J = 1 TO " +
                            std::to_string(kInner) +
                            "\n"
                            "40 S = S + I * J / 7 - J\n"
                            "50 T$ = MID$(\"automation\", 2, 5)\n"
                            "60 N = LEN(T$)\n"
                            "70 S = S + N\n"
                            "80 NEXT J\n"
                            "90 NEXT I\n"
                            "100 PRINT S\n"
                            "110 SYSTEM\n";

double ExpectedSum()
{
	double s = 0;
	for(int i = 1; i <= kOuter; i++)
		for(int j = 1; j <= kInner; j++)
			s = s + static_cast<double>(i) * j / 7 - j + 5;
	return s;
}

void BM_OurBasicLoop(benchmark::State& state)
{
	BASIC basic(SystemClock(), DeviceListAccess());
	std::string error;
	if(!basic.Load(kOurs, error)) {
		state.SkipWithError(error.c_str());
		return;
	}
	double s = 0;
	for(auto _ : state) {
		basic.Run(); // the slice after END rewinds to the start
		do
			basic.Run();
		while(basic.GetPc() != -1);
		basic.GetNumber("s", s);
	}
	if(std::fabs(s - ExpectedSum()) > 1e-6 * ExpectedSum())
		state.SkipWithError("wrong sum");
	state.SetItemsProcessed(state.iterations() * kOuter * kInner);
}
BENCHMARK(BM_OurBasicLoop)->Unit(benchmark::kMillisecond);

void BM_BwbasicLoop(benchmark::State& state)
{
	char path[] = "/tmp/basic_bench_XXXXXX";
	int fd = mkstemp(path);
	if(fd < 0 || write(fd, kTheirs.data(), kTheirs.size()) != static_cast<ssize_t>(kTheirs.size())) {
		state.SkipWithError("cannot write the program file");
		return;
	}
	close(fd);
	std::string command = std::string("bwbasic ") + path + " < /dev/null 2>/dev/null";
	double s = 0;
	for(auto _ : state) {
		FILE* out = popen(command.c_str(), "r");
		if(!out) {
			state.SkipWithError("bwbasic not found");
			break;
		}
		char line[256];
		while(std::fgets(line, sizeof(line), out))
			if(double v = std::atof(line); v != 0)
				s = v;
		pclose(out);
	}
	unlink(path);
	if(std::fabs(s - ExpectedSum()) > 1e-6 * ExpectedSum())
		state.SkipWithError("bwbasic missing or its sum differs");
	state.SetItemsProcessed(state.iterations() * kOuter * kInner);
}
BENCHMARK(BM_BwbasicLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
